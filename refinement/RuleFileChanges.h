// refinement/RuleFileChanges.h
// What changed between two versions of a written rule file: the rules that
// were added (copied from another rule), changed or disabled, each with its
// text and line before and after.
#pragma once

#include <string>
#include <vector>

#include "rules/KalRuleCollection.h"

// One rule that differs between the previous and the latest written file of
// its kind.
struct RuleChange {
  enum Kind { Added, Changed, Disabled };
  Kind kind = Changed;
  bool lexical = false;
  std::string id;        // "{NP,3}"; "" for a rule written without number
  std::string parentId;  // for an added rule: the rule it was copied from
  // The source words of a lexical entry.
  std::vector<std::string> sourceWords;
  // Where the rule stood and what it said; the file is "" for an added rule.
  std::string beforeFile;
  int beforeLine = 0;
  std::string beforeText;
  std::string afterFile;
  int afterLine = 0;
  std::string afterText;
};

// Keeps the last text written of one kind of rule file (lexicon or grammar)
// and, when a new version is written, tells which rules differ.
class RuleFileVersions {
 public:
  explicit RuleFileVersions(bool lexical) : m_fLexical(lexical) {}

  // Takes the text just written to `fileName` and the place of each rule in
  // it; appends to `changes` the rules that differ from the previous
  // version. The first version is the base and gives no changes.
  void Record(const std::string& fileName, std::string text,
              const std::vector<KalRuleCollection::RuleSpan>& spans,
              std::vector<RuleChange>& changes);

  bool HasVersion() const { return !m_File.empty(); }

 private:
  // A rule of the kept version: its ID (or its rank among the rules without
  // number) and where its text lies.
  struct Kept {
    KalRuleID id;
    bool numbered = true;
    bool enabled = true;
    size_t begin = 0;
    size_t end = 0;
  };

  bool m_fLexical;
  std::string m_File;
  std::string m_Text;
  std::vector<Kept> m_Rules;  // numbered rules in ID order, then the others
};

// The 1-based line at each of the sorted byte offsets of `text`.
std::vector<int> LinesAtOffsets(const std::string& text, const std::vector<size_t>& offsets);
