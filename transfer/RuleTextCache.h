// transfer/RuleTextCache.h
// What the rule-file reader made of each rule text of recent loads, so that a
// file read again with few changes (a refined lexicon reloaded after every
// refinement) goes through the ANTLR reader only for the rules that changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "transfer/RuleFileBuilder.h"

class RuleTextCache {
 public:
  // Hands `builder` the calls the reader would make for `text`, reading only
  // the rule texts not seen in recent loads. `setting` names everything the
  // reader's output depends on besides the text (the case policy); a new
  // setting empties the cache. False, with nothing handed to `builder`, when
  // the text cannot be read rule by rule and gives the same result: a
  // directive, a rule without ID, a diagnostic, a block comment, a single
  // quote outside a word, anything before the first rule but comments. The
  // caller then reads the whole text.
  bool read(const std::string& text, RuleFileBuilder& builder, const std::string& setting);

  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  // Where the text may be cut into pieces that read alone as they read in
  // the whole text: the starts of lines beginning with '{' outside words and
  // comments. Empty when the text cannot be cut safely.
  static std::vector<std::size_t> rulePieces(std::string_view text);

 private:
  // The reader's calls for one rule text, written one after the other into
  // one string: a call's kind, then its arguments, strings with their
  // length first. Far smaller and quicker to walk than the records
  // themselves.
  struct Entry {
    std::string calls;
    unsigned long lastLoad = 0;
  };
  class Recorder;
  class Replayer;

  std::unordered_map<std::string, Entry> entries_;
  std::string setting_;
  unsigned long loads_ = 0;
};
