// transfer/lm/LanguageModel.h
// An n-gram language model of up to three words. The model file holds one
// "prob<TAB>ngram[<TAB>backoff]" line per n-gram (base-10 logarithms): the
// unigrams, the bigrams grouped by their first word, the trigrams grouped by
// their middle word. The index gives each word with the byte offsets of its
// unigram, bigram and trigram blocks.
//
// The model file is mapped into memory, never copied: a block is walked once,
// on first need, to find where it ends and how it can be searched, and every
// later query looks its n-gram up in the mapped lines. A block whose lines
// are in upper case and in strictly ascending byte order (as lm-import writes
// them) is searched by bisection and costs nothing to remember; any other
// block gets a small table of line hashes. The mapped file must not be
// truncated while the model is in use.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LanguageModel {
 public:
  LanguageModel();
  ~LanguageModel();
  LanguageModel(const LanguageModel&) = delete;
  LanguageModel& operator=(const LanguageModel&) = delete;

  // Upper-cases a text as its owner compares words; plain byte-wise
  // upper-casing in the current C locale when unset. Index words and n-grams
  // are upper-cased on reading, queries before lookup.
  std::function<std::string(const std::string&)> upper;

  // Reads the index and maps the model file. Index lines add to what an
  // earlier load read; blocks already found keep their answers. Prints
  // " LM Type count: N"; files that cannot be opened are reported on the
  // error stream and give false.
  bool load(const std::string& indexfile, const std::string& modelfile);
  // True when the n-gram is in the model; prob and bow receive its log
  // probability and back-off weight (both 0 when it is not). An n-gram that
  // stands twice in its block answers from its last line. `debugging` prints
  // each answer.
  bool ngramProb(const std::string& ngram, float& prob, float& bow, bool debugging = false);
  // The trigram score of a text with back-off: the mean per word, or the sum
  // under `logdomain`. A word the model cannot score counts -10.
  float stringProb(const std::string& text, bool logdomain, bool debugging = false);

  // Where the lines of one block lie in a mapped model file, and how to
  // search them. An empty range is a block known to be absent.
  struct Block {
    std::uint32_t file = 0;          // which mapped file (loads in order)
    std::uint64_t begin = 0, end = 0;  // byte range of the block's lines
    bool bisect = false;             // upper case, strictly ascending
    // Otherwise: hash of each line's upper-cased n-gram and the line's
    // offset from `begin`, ordered by hash and then by line.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  };

  // Index word -> offsets of its unigram, bigram and trigram blocks, held
  // compactly: the words in one text, the entries in an array sorted by word.
  class WordOffsets {
   public:
    struct Offsets {
      long long at[3] = {0, 0, 0};
      unsigned char count = 0;
      std::size_t size() const { return count; }
      long long operator[](std::size_t i) const { return at[i]; }
    };
    const Offsets* find(std::string_view word) const;
    // Adds the word, or gives it new offsets.
    void set(std::string_view word, std::initializer_list<long long> offsets);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

   private:
    friend class LanguageModel;
    struct Entry {
      std::uint32_t from = 0, length = 0;  // the word within words_
      Offsets offsets;
    };
    std::string_view wordOf(const Entry& e, const std::string& text) const {
      return std::string_view(text).substr(e.from, e.length);
    }
    // Adds the entries of `added` (their words in `text`); of equal words
    // the last one added counts.
    void merge(std::vector<Entry>& added, const std::string& text);
    std::string words_;
    std::vector<Entry> entries_;
  };
  WordOffsets lmpos;
  // Blocks already walked (or known to be absent), by "WORD order": each is
  // walked at most once for the model's life.
  std::unordered_map<std::string, Block> lmloaded;
  // True while a model file is mapped for new blocks.
  bool lmfile() const { return current_ >= 0; }

 private:
  struct Mapping;
  std::string upcase(const std::string& text) const;
  bool upcased(std::string_view ngram) const;
  void walkBlock(Block& block, const std::string& word, long long offset);
  bool findLine(const Block& block, const std::string& ngram, std::string_view& line) const;

  // Every model file mapped so far stays mapped: the blocks found in it
  // keep answering after another model is loaded.
  std::vector<std::unique_ptr<Mapping>> maps_;
  int current_ = -1;  // the file new blocks are read from, -1 for none
};
