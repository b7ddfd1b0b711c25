// tests/fuzz/lm/LanguageModelFuzz.cpp
// A language model's index and model files: the input is the index, a line
// "=====" and the model. Loading them and asking for every indexed word, a
// few n-grams and a text's score must work without a crash or a hang,
// whatever the offsets in the index say.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/lm/LanguageModel.h"

namespace {

class NullBuf : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void writeFile(const std::string& name, const std::string& text) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullBuf null;
  static const std::string dir = [] {
    char name[] = "/tmp/fuzz_lm.XXXXXX";
    return std::string(mkdtemp(name));
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n=====\n");
  writeFile(dir + "/lm.idx", input.substr(0, split));
  writeFile(dir + "/lm.txt", split == std::string::npos ? "" : input.substr(split + 7));

  std::streambuf* out = std::cout.rdbuf(&null);
  std::streambuf* err = std::cerr.rdbuf(&null);
  {
    LanguageModel lm;
    lm.load(dir + "/lm.idx", dir + "/lm.txt");
    // The first words the index names, as its lines give them.
    std::vector<std::string> words;
    std::istringstream index(input.substr(0, split));
    for (std::string line; words.size() < 8 && std::getline(index, line);)
      words.push_back(line.substr(0, line.find('\t')));
    float prob = 0;
    float bow = 0;
    std::string text;
    for (const std::string& w : words) {
      lm.ngramProb(w, prob, bow);
      if (!text.empty()) lm.ngramProb(text.substr(text.rfind(' ') + 1) + " " + w, prob, bow);
      text += (text.empty() ? "" : " ") + w;
    }
    lm.stringProb(text, false);
    lm.stringProb(text + " unknown", true);
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  return 0;
}
