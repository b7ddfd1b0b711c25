// transfer/rulefile/RuleTextCache.h
// What the rule-file reader made of each rule text of recent loads, so that a
// file read again with few changes (a refined lexicon reloaded after every
// refinement) goes through the ANTLR reader only for the rules that changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "transfer/rulefile/RuleFileBuilder.h"

class RuleTextCache {
 public:
  // Reads `text` (named `name` in messages) into `builder`, as
  // readRuleText does, but hands on the calls taken down for rule texts
  // seen in recent loads instead of reading them again. `setting` names
  // everything the reader's output depends on besides the text (the case
  // policy); a new setting empties the cache. A text that cannot be cut
  // safely into rule texts (a block comment, a single quote outside a word,
  // anything but comments before the first rule), or whose new rule texts
  // read with a directive, a rule without ID or a diagnostic, is read whole.
  void read(const std::string& text, RuleFileBuilder& builder, const std::string& setting,
            const std::string& name);

  // How many rule texts are cached.
  std::size_t size() const { return entries_.size(); }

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
    std::string text;
    std::string calls;
    unsigned long lastLoad = 0;
  };
  struct Piece {
    std::string_view text;
    std::size_t hash;
    Entry* entry;  // null when not cached
    int line;      // line (from 1) of the whole text where the piece begins
  };
  class Recorder;
  class Replayer;

  // Hands on the cached calls of every piece, reading the pieces not cached
  // first; false, with nothing handed on, when those cannot be taken down.
  bool replayWithNewPieces(std::vector<Piece>& pieces, RuleFileBuilder& builder);
  Entry& store(const Piece& piece, std::string calls);

  // Rule texts by the hash of their text; a text whose hash is taken by
  // another is not cached.
  std::unordered_map<std::size_t, Entry> entries_;
  // Hashes of the texts of recent loads that were read but not taken down:
  // a text is taken down only when it comes again, so that a file loaded
  // once costs no more than reading it.
  std::unordered_map<std::size_t, unsigned long> seen_;
  std::string setting_;
  unsigned long loads_ = 0;
};
