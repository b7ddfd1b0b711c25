// tests/fuzz/arpa/ArpaImportFuzz.cpp
// ARPA model text through the importer. Whatever the text, the import must
// end without a crash or a hang, either refusing it with a message or
// writing index and model files that the model reader then loads and
// answers from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "transfer/lm/ArpaImport.h"
#include "transfer/lm/LanguageModel.h"

namespace {

class NullBuf : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullBuf null;
  static const std::string dir = [] {
    char name[] = "/tmp/fuzz_arpa.XXXXXX";
    return std::string(mkdtemp(name));
  }();
  {
    std::ofstream file(dir + "/model.arpa", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::ostringstream notes;
  std::string error;
  if (!importArpa(dir + "/model.arpa", dir + "/model.idx", dir + "/model.lm", notes, error))
    return 0;
  std::streambuf* out = std::cout.rdbuf(&null);
  {
    LanguageModel lm;
    lm.load(dir + "/model.idx", dir + "/model.lm");
    // Score the words the model text names, in the order written.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream words(text);
    std::string w, sentence;
    for (int n = 0; n < 32 && words >> w; ++n) sentence += w + " ";
    lm.stringProb(sentence, false);
    lm.stringProb(sentence, true);
  }
  std::cout.rdbuf(out);
  return 0;
}
