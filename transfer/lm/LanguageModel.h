// transfer/lm/LanguageModel.h
// An n-gram language model of up to three words. The model file holds one
// "prob<TAB>ngram[<TAB>backoff]" line per n-gram (base-10 logarithms): the
// unigrams, the bigrams grouped by their first word, the trigrams grouped by
// their middle word. The index gives each word with the byte offsets of its
// unigram, bigram and trigram blocks. Blocks are read on first need and
// kept for the model's life.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class LanguageModel {
 public:
  // Upper-cases a text as its owner compares words; plain ASCII upper-casing
  // when unset. Index words and n-grams are upper-cased on reading, queries
  // before lookup.
  std::function<std::string(const std::string&)> upper;

  // Reads the index and opens the model file. Index lines add to what an
  // earlier load read. Prints " LM Type count: N"; files that cannot be
  // opened are reported on the error stream.
  void load(const std::string& indexfile, const std::string& modelfile);
  // True when the n-gram is in the model; prob and bow receive its log
  // probability and back-off weight (both 0 when it is not). `debugging`
  // prints each answer.
  bool ngramProb(const std::string& ngram, float& prob, float& bow, bool debugging = false);
  // The trigram score of a text with back-off: the mean per word, or the sum
  // under `logdomain`. A word the model cannot score counts -10.
  float stringProb(const std::string& text, bool logdomain, bool debugging = false);

  // Every n-gram read so far (upper case) with its probability and back-off
  // weight; index word -> offsets of its blocks; keys "word order" of the
  // blocks already read (or known to be absent).
  std::unordered_map<std::string, std::pair<float, float>> lmprob;
  std::unordered_map<std::string, std::vector<long long>> lmpos;
  std::ifstream lmfile;
  std::unordered_set<std::string> lmloaded;

 private:
  std::string upcase(const std::string& text) const;
};
