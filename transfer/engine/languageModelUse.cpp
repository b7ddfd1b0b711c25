// transfer/engine/languageModelUse.cpp
// Ordering of translations by the engine's language model, and the partial
// translation that chooses its chunks by the model.
#include <algorithm>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

void TransferEngine::loadLM(const std::string& lmindex, const std::string& lmfilename) {
  lm.load(lmindex, lmfilename);
}

bool TransferEngine::ngramProb(const std::string& ngram, float& prob, float& bow) {
  return lm.ngramProb(ngram, prob, bow, lmdebug && enginedebug);
}

float TransferEngine::stringProb(const std::string& text) {
  return lm.stringProb(text, logdomain, lmdebug && enginedebug);
}

// Scores each translation on its own, with no surrounding words.
void TransferEngine::sortByProb(std::vector<std::string>& translations,
                                std::vector<std::string>& traces) {
  sortByProb("", "", translations, traces);
}

void TransferEngine::sortByProb(const std::string& prefix, const std::string& suffix,
                                std::vector<std::string>& translations,
                                std::vector<std::string>& traces) {
  // With fewer than two translations there is nothing to order, and traces are left untouched.
  if (translations.size() < 2) return;
  // A space is added only next to a non-empty prefix or suffix, so "la" + "casa" + "" is scored as
  // "la casa".
  const std::string before = prefix.empty() ? "" : prefix + " ";
  const std::string after = suffix.empty() ? "" : " " + suffix;
  std::vector<float> probs;
  probs.reserve(translations.size());
  for (const std::string& t : translations) {
    probs.push_back(stringProb(before + t + after));
    if (lmdebug) std::cout << "String \"" << t << "\" prob " << probs.back() << std::endl;
  }
  if (lmdebug) std::cout << "Translation Count to sort " << translations.size() << std::endl;
  // After the sort the highest score, the most likely string, comes first.
  probHeapSort(probs, translations, traces);
  if (lmdebug) std::cout << "Sorted." << std::endl;
}

// A heap with the smallest score on top: each pass moves the smallest
// remaining entry to the end, so the lists end best first. The order of
// equal scores is the one this procedure gives, which callers have always
// seen. Traces move along only when there is one per translation.
void TransferEngine::probHeapSort(std::vector<float>& probs, std::vector<std::string>& translations,
                                  std::vector<std::string>& traces) {
  // Only the first n entries take part, where n is the smaller of the two list lengths.
  std::size_t n = std::min(probs.size(), translations.size());
  // When traces and translations differ in count, traces are left as they were.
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
  // While i is above zero the heap is built, sifting entries n/2-1 down to 0. After that, each
  // pass takes the top entry out to the shrinking end.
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
    // Sift down: the smaller child moves up while the held score is greater. For example,
    // {-3,-1,-2} ends as {-1,-2,-3}.
    while (child < n) {
      if (child + 1 < n && probs[child] > probs[child + 1]) ++child;
      // An equal score stops the sift, which fixes where ties end up.
      if (!(t.prob > probs[child])) break;
      put(parent, take(child));
      parent = child;
      child = 2 * parent + 1;
    }
    put(parent, std::move(t));
  }
}

std::string TransferEngine::bestpartiallm() {
  // Restored before returning, so all translations are asked for only while the model will rank
  // them.
  const bool savedFindall = findalltrans;
  findalltrans = uselm;
  if (uselimits) {
    lexlimit = 5;
    translimit = 2;
    lexcombolimit = 100;
  }
  // Constituent indices are ordered longest first. The sort is stable, so equal lengths keep their
  // chart order.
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
  // Greedy cover: each constituent is used only if none of its words is already taken by a longer
  // or earlier one.
  for (unsigned c : order) {
    const Constituent& k = *constituents[c];
    if (k.type.find("LIT-") != std::string::npos) continue;
    // A non-zero lengthlimit replaces the default cap of 8, which applies only under uselimits.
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
    // The prefix is the text of chosen chunks directly to the left, stopping at the first
    // uncovered word. A chunk's text sits only at its start word, so its other words add nothing.
    for (std::size_t p = start; p > 0 && covered[p - 1]; --p)
      if (!chunk[p - 1].empty()) prefix = chunk[p - 1] + " " + prefix;
    for (std::size_t p = end; p < length && covered[p]; ++p)
      if (!chunk[p].empty()) suffix += " " + chunk[p];
    // Candidates are scored with their neighbours as context, so a chunk is chosen by how it joins
    // text already placed.
    sortByProb(prefix, suffix, translations, traces);
    chunk[start] = translations[0];
    chunktrace[start] = traces.empty() ? "" : traces[0];
    std::fill(covered.begin() + static_cast<std::ptrdiff_t>(start),
              covered.begin() + static_cast<std::ptrdiff_t>(end), true);
  }

  std::string result, tracetext;
  const bool withTrace = includesource && showtrace > 0;
  // Chunks are joined in sentence order, and words no chunk covers are left out.
  for (std::size_t p = 0; p < length; ++p) {
    if (chunk[p].empty()) continue;
    result += chunk[p] + " ";
    if (withTrace)
      tracetext += "<" + (showtrace == 1 || showtrace == 4 ? toprule : chunktrace[p]) + "> ";
  }
  // Runs of spaces shrink to one, but the trailing space stays.
  for (std::size_t at; (at = result.find("  ")) != std::string::npos;) result.erase(at, 1);
  if (withTrace) result += "\ntree: " + tracetext;
  // Lexical source counters are reported on stderr, separately from the result.
  std::cerr << "LEX " << fromlexicon << " GRA " << fromgrammar << " UNK " << fromunknown
            << " MORPH " << frommorph << " COMP " << fromcompounds << std::endl;
  findalltrans = savedFindall;
  return result;
}
