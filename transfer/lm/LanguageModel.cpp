// transfer/lm/LanguageModel.cpp
// The n-gram model of up to three words, read block by block from a large
// model file through an index, and the back-off score of a text.
#include "transfer/lm/LanguageModel.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kUnknownScore = -10.0f;

// The word a block of the model is indexed by, and the block's order: the
// word itself for a unigram, the first word of a bigram, the middle of a
// trigram (everything between the first and the last blank).
void indexWordOf(const std::string& ngram, std::string& word, int& order) {
  const std::size_t first = ngram.find(' ');
  if (first == std::string::npos) {
    word = ngram;
    order = 0;
    return;
  }
  const std::size_t last = ngram.rfind(' ');
  if (first == last) {
    word = ngram.substr(0, first);
    order = 1;
    return;
  }
  word = ngram.substr(first + 1, last - first - 1);
  order = 2;
}

// A whole decimal number; false for anything else.
bool readFloat(const std::string& text, float& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(begin, &end);
  if (end == begin || errno != 0) return false;
  while (*end == ' ' || *end == '\r') ++end;
  if (*end != '\0') return false;
  value = v;
  return true;
}

// One model line: probability, tab, n-gram, and optionally tab and back-off
// weight (0 when absent). False for a line of any other form.
bool splitModelLine(const std::string& line, float& prob, std::string& ngram, float& bow) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string::npos || !readFloat(line.substr(0, tab), prob)) return false;
  const std::size_t tab2 = line.find('\t', tab + 1);
  bow = 0;
  if (tab2 == std::string::npos) {
    ngram = line.substr(tab + 1);
    if (!ngram.empty() && ngram.back() == '\r') ngram.pop_back();
  } else {
    ngram = line.substr(tab + 1, tab2 - tab - 1);
    if (!readFloat(line.substr(tab2 + 1), bow)) return false;
  }
  return !ngram.empty();
}

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

void LanguageModel::load(const std::string& lmindex, const std::string& lmfilename) {
  std::ifstream index(lmindex);
  if (!index) {
    std::cerr << "Cannot open LM Index file " << lmindex << std::endl;
    return;
  }
  for (std::string line; std::getline(index, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::vector<long long> offsets;
    const char* p = line.c_str() + tab + 1;
    // At most three offsets; a malformed one ends the list, so the blocks
    // after it count as absent rather than being read from a wrong place.
    while (offsets.size() < 3) {
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(p, &end, 10);
      if (end == p || errno != 0 || v < 0) break;
      offsets.push_back(v);
      p = end;
    }
    lmpos[upcase(line.substr(0, tab))] = std::move(offsets);
  }
  std::cout << " LM Type count: " << lmpos.size() << std::endl;
  lmfile.close();
  lmfile.clear();
  lmfile.open(lmfilename, std::ios::binary);
  if (!lmfile) std::cerr << "Cannot open LM file " << lmfilename << std::endl;
}

bool LanguageModel::ngramProb(const std::string& query, float& prob, float& bow, bool debugging) {
  prob = 0;
  bow = 0;
  const std::string ngram = upcase(query);
  const auto cached = lmprob.find(ngram);
  if (cached != lmprob.end()) {
    prob = cached->second.first;
    bow = cached->second.second;
    if (debugging) std::cout << ngram << '\t' << prob << '\t' << bow << std::endl;
    return true;
  }
  std::string word;
  int order = 0;
  indexWordOf(ngram, word, order);
  std::string blockKey = word + " " + std::to_string(order);
  if (lmloaded.count(blockKey)) return false;
  // Whatever happens below, this block is never looked for again.
  lmloaded.insert(std::move(blockKey));

  const auto pos = lmpos.find(word);
  if (pos == lmpos.end() || pos->second.size() < static_cast<std::size_t>(order) + 1 ||
      !lmfile.is_open())
    return false;

  lmfile.clear();
  lmfile.seekg(pos->second[static_cast<std::size_t>(order)]);
  bool found = false;
  std::string line, lineNgram, lineWord;
  while (std::getline(lmfile, line)) {
    float p = 0, b = 0;
    if (!splitModelLine(line, p, lineNgram, b)) break;
    lineNgram = upcase(lineNgram);
    lmprob.emplace(lineNgram, std::make_pair(p, b));
    int lineOrder = 0;
    indexWordOf(lineNgram, lineWord, lineOrder);
    if (lineWord != word) break;
    if (lineNgram == ngram) {
      prob = p;
      bow = b;
      found = true;
    }
  }
  lmfile.clear();
  if (debugging) std::cout << ngram << '\t' << prob << '\t' << bow << std::endl;
  return found;
}

float LanguageModel::stringProb(const std::string& text, bool logdomain, bool debugging) {
  const std::vector<std::string> w = splitWords(text);
  // A text without words scores as badly as an unknown word; dividing by
  // its zero words would give no number at all.
  if (w.empty()) return logdomain ? 0.0f : kUnknownScore;
  float total = 0;
  float prob = 0, bow = 0, p2 = 0, b2 = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    float score = kUnknownScore;
    if (i == 0) {
      if (ngramProb(w[0], prob, bow, debugging)) score = prob;
    } else if (i == 1) {
      if (ngramProb(w[0] + " " + w[1], prob, bow, debugging)) {
        score = prob;
      } else if (ngramProb(w[1], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[0], p2, b2, debugging)) score += b2;
      }
    } else {
      if (ngramProb(w[i - 2] + " " + w[i - 1] + " " + w[i], prob, bow, debugging)) {
        score = prob;
      } else if (ngramProb(w[i - 1] + " " + w[i], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[i - 2] + " " + w[i - 1], p2, b2, debugging)) score += b2;
      } else if (ngramProb(w[i], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[i - 1], p2, b2, debugging)) score += b2;
      }
    }
    total += score;
  }
  return logdomain ? total : total / static_cast<float>(w.size());
}

std::string LanguageModel::upcase(const std::string& text) const {
  if (upper) return upper(text);
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
