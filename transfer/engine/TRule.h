// transfer/engine/TRule.h
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "kernel/eBlock.h"

class TransferEngine;

// One loaded transfer rule, owned by the engine's rule store (`rules`).
//
// Source elements are categories, words (lexical rules) or "LIT-" + word
// (literals of phrase rules). The alignment vectors hold, per element, the
// index (from 0) of the aligned element of the other side; -1 marks a word
// that is not aligned (a literal, an inserted target word), -2 a category
// that is not aligned.
//
// The equation blocks use the register numbering of their group: the parse
// group X0..Xs, the generation, fill and constraint groups Y0..Yt as
// registers 0..t, and the transfer group Y0..Yt followed by X0..Xs.
class TRule {
 public:
  enum types { PHRASE = 0, LEX = 1, COMPOUND = 2 };

  std::string rulename;
  int ruleindex = 0;
  std::string ruleid;
  float specificity = 0;
  float score = 0;
  std::string src_lhs;
  unsigned src_rhs_total = 0;
  std::vector<std::string> src_rhs;
  types type = PHRASE;
  std::vector<int> skips;
  std::string tgt_lhs;
  unsigned tgt_rhs_total = 0;
  std::vector<std::string> tgt_rhs;
  std::vector<int> xyalign;
  std::vector<int> yxalign;
  UKernel::EBlockMain parseeb;
  UKernel::EBlockMain transfereb;
  UKernel::EBlockMain geneb;
  UKernel::EBlockMain filleb;
  UKernel::EBlockMain constrainteb;
  // Where the rule is written: the file it was loaded from and the line
  // where it begins. Empty and 0 for rules added from text (entries of the
  // lexicon index, entries made at run time).
  std::string file;
  int line = 0;

  // What a reload needs to take the rule back unchanged instead of building
  // it anew: the rule text it was built from (empty when not known), the
  // store's number for the settings it was read under, and the score it was
  // built with (a rescored rule is no longer what its text builds).
  std::string sourcetext;
  unsigned sourcesetting = 0;
  float sourcescore = 0;
  // The load that stored the rule (the store's count of loads).
  unsigned long loadserial = 0;

  // The equations of one group as rule-file text: the block without its
  // outer parentheses, registers named as in rule files. getParseEquations
  // keeps a blank in place of the opening parenthesis and names registers as
  // the kernel prints them. An empty block gives "()".
  std::string getParseEquations() const;
  std::string getTransferEquations() const;
  std::string getGenerationEquations() const;
  std::string getFillEquations() const;
  std::string getConstraintEquations() const;

  // One equation or block of one of the rule's groups as rule-file text,
  // registers named as the group's text names them: unchanged for the parse
  // group (`targetSide` false), Y0..Ym for the target groups, and in the
  // transfer group (`transferGroup`) X0..Xn after them.
  std::string equationText(const UKernel::_EBlockBase& block, bool targetSide,
                           bool transferGroup) const;

  // The kernel's printed form of the parse block. Rules with equal source
  // sides and equal texts here share one parse group. Fixed once the rule is
  // stored, so it is computed then and kept.
  const std::string& parseText() const { return parsetext; }
  // Also computes the group key (ParseGroup::key), kept with the text.
  void setParseText();
  bool hasParseText() const { return keyset; }
  // ParseGroup::key of the rule, kept since setParseText.
  std::size_t groupKey() const { return keyset ? groupkey : computeGroupKey(); }

  // Whether source element i (from 0) is a word: a literal of a phrase rule
  // or any element of a lexical rule.
  bool isSourceWord(unsigned i) const;
  // Whether target element j (from 0) is a word: an inserted word of a
  // phrase rule or any element of a lexical rule.
  bool isTargetWord(unsigned j) const;

 private:
  std::size_t computeGroupKey() const;
  std::string parsetext;
  std::size_t groupkey = 0;
  bool keyset = false;
};

// The rule in the layout the reader accepts again: ID line, production line,
// correspondences, score and the non-empty equation groups, closed by ")"
// and a line end.
std::ostream& operator<<(std::ostream& os, const TRule& rule);

// The rules of the store that share one source side and parse equations,
// owned by the store (`parsegroups`). The chart parser works on groups, so
// that the shared part is parsed once and transferred by every member.
class ParseGroup {
 public:
  ParseGroup() = default;
  // A group holding only `rule`, whose number is `number`.
  ParseGroup(const TRule& rule, unsigned number);

  std::string src_lhs;
  unsigned src_rhs_total = 0;
  std::vector<std::string> src_rhs;
  std::vector<int> skips;
  TRule::types type = TRule::PHRASE;
  float score = 0;               // highest score of the members when they joined
  std::vector<unsigned> trules;  // rule numbers of the members

  // True when `rule` has this group's source side and skips and the same
  // printed parse equations as the group's first member.
  bool match(const TRule& rule, const TransferEngine& engine) const;

  // A hash of what match compares: equal for a rule and every group it
  // matches. Every member of a group has the group's key.
  static std::size_t key(const TRule& rule);
};
