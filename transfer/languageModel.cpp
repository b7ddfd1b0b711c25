// transfer/languageModel.cpp
// Scoring and ordering of target text by an n-gram language model of up to
// three words, read block by block from a large model file through an index,
// and the partial translation that chooses its chunks by the model.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/transfer.h"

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

void TransferEngine::loadLM(const std::string& lmindex, const std::string& lmfilename) {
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
    lmpos[applyCasePolicy(line.substr(0, tab), 1)] = std::move(offsets);
  }
  std::cout << " LM Type count: " << lmpos.size() << std::endl;
  lmfile.close();
  lmfile.clear();
  lmfile.open(lmfilename, std::ios::binary);
  if (!lmfile) std::cerr << "Cannot open LM file " << lmfilename << std::endl;
}

bool TransferEngine::ngramProb(const std::string& query, float& prob, float& bow) {
  prob = 0;
  bow = 0;
  const std::string ngram = applyCasePolicy(query, 1);
  const bool debugging = lmdebug && enginedebug;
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
    lineNgram = applyCasePolicy(lineNgram, 1);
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

float TransferEngine::stringProb(const std::string& text) {
  const std::vector<std::string> w = splitWords(text);
  // A text without words scores as badly as an unknown word; dividing by
  // its zero words would give no number at all.
  if (w.empty()) return logdomain ? 0.0f : kUnknownScore;
  float total = 0;
  float prob = 0, bow = 0, p2 = 0, b2 = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    float score = kUnknownScore;
    if (i == 0) {
      if (ngramProb(w[0], prob, bow)) score = prob;
    } else if (i == 1) {
      if (ngramProb(w[0] + " " + w[1], prob, bow)) {
        score = prob;
      } else if (ngramProb(w[1], prob, bow)) {
        score = prob;
        if (ngramProb(w[0], p2, b2)) score += b2;
      }
    } else {
      if (ngramProb(w[i - 2] + " " + w[i - 1] + " " + w[i], prob, bow)) {
        score = prob;
      } else if (ngramProb(w[i - 1] + " " + w[i], prob, bow)) {
        score = prob;
        if (ngramProb(w[i - 2] + " " + w[i - 1], p2, b2)) score += b2;
      } else if (ngramProb(w[i], prob, bow)) {
        score = prob;
        if (ngramProb(w[i - 1], p2, b2)) score += b2;
      }
    }
    total += score;
  }
  return logdomain ? total : total / static_cast<float>(w.size());
}

void TransferEngine::sortByProb(std::vector<std::string>& translations,
                                std::vector<std::string>& traces) {
  sortByProb("", "", translations, traces);
}

void TransferEngine::sortByProb(const std::string& prefix, const std::string& suffix,
                                std::vector<std::string>& translations,
                                std::vector<std::string>& traces) {
  if (translations.size() < 2) return;
  const std::string before = prefix.empty() ? "" : prefix + " ";
  const std::string after = suffix.empty() ? "" : " " + suffix;
  std::vector<float> probs;
  probs.reserve(translations.size());
  for (const std::string& t : translations) {
    probs.push_back(stringProb(before + t + after));
    if (lmdebug) std::cout << "String \"" << t << "\" prob " << probs.back() << std::endl;
  }
  if (lmdebug) std::cout << "Translation Count to sort " << translations.size() << std::endl;
  probHeapSort(probs, translations, traces);
  if (lmdebug) std::cout << "Sorted." << std::endl;
}

// A heap with the smallest score on top: each pass moves the smallest
// remaining entry to the end, so the lists end best first. The order of
// equal scores is the one this procedure gives, which callers have always
// seen. Traces move along only when there is one per translation.
void TransferEngine::probHeapSort(std::vector<float>& probs, std::vector<std::string>& translations,
                                  std::vector<std::string>& traces) {
  std::size_t n = std::min(probs.size(), translations.size());
  const bool withTraces = traces.size() == translations.size();
  struct Entry {
    float prob;
    std::string translation;
    std::string trace;
  };
  const auto take = [&](std::size_t i) {
    return Entry{probs[i], std::move(translations[i]),
                 withTraces ? std::move(traces[i]) : std::string()};
  };
  const auto put = [&](std::size_t i, Entry&& e) {
    probs[i] = e.prob;
    translations[i] = std::move(e.translation);
    if (withTraces) traces[i] = std::move(e.trace);
  };
  std::size_t i = n / 2;
  for (;;) {
    Entry t;
    if (i > 0) {
      --i;
      t = take(i);
    } else {
      if (n == 0) return;
      --n;
      if (n == 0) return;
      t = take(n);
      put(n, take(0));
      i = 0;
    }
    std::size_t parent = i;
    std::size_t child = 2 * i + 1;
    while (child < n) {
      if (child + 1 < n && probs[child] > probs[child + 1]) ++child;
      if (!(t.prob > probs[child])) break;
      put(parent, take(child));
      parent = child;
      child = 2 * parent + 1;
    }
    put(parent, std::move(t));
  }
}

std::string TransferEngine::bestpartiallm() {
  const bool savedFindall = findalltrans;
  findalltrans = uselm;
  if (uselimits) {
    lexlimit = 5;
    translimit = 2;
    lexcombolimit = 100;
  }
  std::vector<unsigned> order(constituents.size());
  std::iota(order.begin(), order.end(), 0u);
  for (auto& c : constituents) c->length = static_cast<unsigned>(c->end - c->start);
  std::stable_sort(order.begin(), order.end(), [this](unsigned a, unsigned b) {
    return constituents[a]->length > constituents[b]->length;
  });

  const auto length = static_cast<std::size_t>(std::max(src_sentence_length, 0));
  std::vector<bool> covered(length, false);
  std::vector<std::string> chunk(length), chunktrace(length);
  std::vector<std::string> translations, traces;
  for (unsigned c : order) {
    const Constituent& k = *constituents[c];
    if (k.type.find("LIT-") != std::string::npos) continue;
    if (lengthlimit != 0 ? k.length > lengthlimit : uselimits && k.length > 8) continue;
    if (!allowedpartials.empty() && !allowedpartials.count(k.type)) continue;
    // A constituent outside the sentence's words cannot be placed.
    if (k.start < 0 || k.end <= k.start || static_cast<std::size_t>(k.end) > length) continue;
    const auto start = static_cast<std::size_t>(k.start);
    const auto end = static_cast<std::size_t>(k.end);
    if (std::any_of(covered.begin() + static_cast<std::ptrdiff_t>(start),
                    covered.begin() + static_cast<std::ptrdiff_t>(end), [](bool b) { return b; }))
      continue;
    toprule.clear();
    transfer(static_cast<int>(c), translations, traces);
    if (translations.empty()) continue;
    std::string prefix, suffix;
    for (std::size_t p = start; p > 0 && covered[p - 1]; --p)
      if (!chunk[p - 1].empty()) prefix = chunk[p - 1] + " " + prefix;
    for (std::size_t p = end; p < length && covered[p]; ++p)
      if (!chunk[p].empty()) suffix += " " + chunk[p];
    sortByProb(prefix, suffix, translations, traces);
    chunk[start] = translations[0];
    chunktrace[start] = traces.empty() ? "" : traces[0];
    std::fill(covered.begin() + static_cast<std::ptrdiff_t>(start),
              covered.begin() + static_cast<std::ptrdiff_t>(end), true);
  }

  std::string result, tracetext;
  const bool withTrace = includesource && showtrace > 0;
  for (std::size_t p = 0; p < length; ++p) {
    if (chunk[p].empty()) continue;
    result += chunk[p] + " ";
    if (withTrace)
      tracetext += "<" + (showtrace == 1 || showtrace == 4 ? toprule : chunktrace[p]) + "> ";
  }
  for (std::size_t at; (at = result.find("  ")) != std::string::npos;) result.erase(at, 1);
  if (withTrace) result += "\ntree: " + tracetext;
  std::cerr << "LEX " << fromlexicon << " GRA " << fromgrammar << " UNK " << fromunknown
            << " MORPH " << frommorph << " COMP " << fromcompounds << std::endl;
  findalltrans = savedFindall;
  return result;
}
