// bench/transfer/ArpaToModel.h
// Converts a trigram model in the ARPA text format (optionally gzip
// compressed) into the engine's model and index files: the model file holds
// the unigrams, then the bigrams grouped by their first word, then the
// trigrams grouped by their middle word, one "prob<TAB>ngram[<TAB>bow]" line
// each, in upper case; the index gives every word the byte offsets of its
// unigram, bigram and trigram blocks.
#pragma once

#include <zlib.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace benchsupport {

// False (with `error` set) when the input cannot be read or holds no
// n-grams, or an output cannot be written.
inline bool ConvertArpa(const std::string& arpa, const std::string& modelFile,
                        const std::string& indexFile, std::string& error) {
  gzFile in = gzopen(arpa.c_str(), "rb");
  if (!in) {
    error = "cannot open " + arpa;
    return false;
  }
  std::vector<std::string> unigrams;
  std::map<std::string, std::vector<std::string>> bigrams, trigrams;
  std::vector<std::string> words;  // unigram words in file order
  int order = 0;
  std::string line;
  char buffer[65536];
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  bool more = true;
  while (more) {
    line.clear();
    for (;;) {
      if (!gzgets(in, buffer, sizeof buffer)) {
        more = false;
        break;
      }
      line += buffer;
      if (!line.empty() && line.back() == '\n') break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '\\') {
      order = line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[1])) &&
                      line.find("-grams:") != std::string::npos
                  ? line[1] - '0'
                  : 0;
      continue;
    }
    if (order < 1 || order > 3) continue;
    std::istringstream fields(line);
    std::string prob, bow;
    std::vector<std::string> ngram(static_cast<std::size_t>(order));
    fields >> prob;
    for (std::string& w : ngram) fields >> w;
    fields >> bow;
    if (ngram.back().empty()) continue;
    std::string text;
    for (const std::string& w : ngram) text += (text.empty() ? "" : " ") + upper(w);
    const std::string out = prob + "\t" + text + (bow.empty() ? "" : "\t" + bow) + "\n";
    if (order == 1) {
      unigrams.push_back(out);
      words.push_back(upper(ngram[0]));
    } else if (order == 2) {
      bigrams[upper(ngram[0])].push_back(out);
    } else {
      trigrams[upper(ngram[1])].push_back(out);
    }
  }
  gzclose(in);
  if (unigrams.empty()) {
    error = "no unigrams in " + arpa;
    return false;
  }
  std::ofstream model(modelFile, std::ios::binary | std::ios::trunc);
  long long offset = 0;
  std::map<std::string, long long> uoff, boff, toff;
  for (std::size_t i = 0; i < unigrams.size(); ++i) {
    uoff.emplace(words[i], offset);
    model << unigrams[i];
    offset += static_cast<long long>(unigrams[i].size());
  }
  for (const auto* group : {&bigrams, &trigrams}) {
    auto& offsets = group == &bigrams ? boff : toff;
    for (const auto& block : *group) {
      offsets.emplace(block.first, offset);
      for (const std::string& l : block.second) {
        model << l;
        offset += static_cast<long long>(l.size());
      }
    }
  }
  std::ofstream index(indexFile, std::ios::trunc);
  for (const auto& u : uoff) {
    index << u.first << '\t' << u.second;
    const auto b = boff.find(u.first);
    const auto t = toff.find(u.first);
    // A word with trigram but no bigram block points its bigram offset at
    // its unigram line, where no bigram is found.
    if (b != boff.end() || t != toff.end())
      index << ' ' << (b != boff.end() ? b->second : u.second);
    if (t != toff.end()) index << ' ' << t->second;
    index << '\n';
  }
  if (!model.flush() || !index.flush()) {
    error = "cannot write the model files";
    return false;
  }
  return true;
}

}  // namespace benchsupport
