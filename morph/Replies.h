// morph/Replies.h
// The server's side of the exchange: what the processor is given for a
// request line, and the reply built from what it answers.
//
// Analysis. A line holds one word, or a sentence: a line of several words
// (or every line, with alwaysSpans) is a sentence, and each of its analyses
// carries SPANSTART and SPANEND, the positions of its first word and one
// past its last, counting blank-separated words from 0. A multiword of the
// sentence ("in front of") gives its own analysis over all its words, and
// each of its words is analysed on its own too, so that a reader looking
// for single words finds them. An analysis joined with "+" ("don't": do,
// not) gives one structure per part, over the same words. The reply is one
// line of structures, ((lex "dog") (pos N) (num pl)), or "()" for none.
//
// Generation. A request is a structure with LEX, POS and features; the
// tag table turns them into tag sequences, tried in turn (and with the lemma
// lower-cased first) until the generator produces a form. The reply is
// ((lex "perros")), or "()" when no form comes out or the request is not a
// structure.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "morph/TagTable.h"

namespace morph {

class Replies {
 public:
  // Longer words are taken as unknown without asking the processor.
  static constexpr std::size_t kLongestWord = 256;

  Replies(const TagTable& table, bool alwaysSpans, bool debug)
      : table_(table), alwaysSpans_(alwaysSpans), debug_(debug) {}

  // Processor input for an analysis request line.
  std::string analysisInput(const std::string& line) const;
  // The reply for that line given the processor's output.
  std::string analysisReply(const std::string& line, const std::string& output);

  // Processor inputs for a generation request, one lexical unit each, to be
  // tried in turn; none when the request is not a usable structure (its
  // reply is then "()"). Several may go to the processor as one input,
  // separated by line ends.
  std::vector<std::string> generationInputs(const std::string& line) const;
  // The reply given the processor's output for such an input: the first
  // form produced.
  static std::string generationReply(const std::string& output);

 private:
  const TagTable& table_;
  bool alwaysSpans_;
  bool debug_;
  std::set<std::string> reportedTags_;  // tags without a line, reported once each
};

// A feature-structure text atom: a bare token where the reader would read it
// back unchanged, else a double-quoted word with " and \ escaped.
std::string fsAtom(const std::string& text);

}  // namespace morph
