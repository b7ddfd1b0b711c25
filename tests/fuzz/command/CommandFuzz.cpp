// tests/fuzz/command/CommandFuzz.cpp
// A session of engine lines against the small search grammar: each line is
// a command when its first word is one of the commands below, and a
// sentence to translate otherwise. Commands that end the process, serve,
// connect, read the terminal or touch files are left out. Any session must
// run without a crash, a hang or a leak; a fresh engine per input keeps
// findings reproducible.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "transfer/engine/TransferEngine.h"

namespace {

class NullBuf : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const std::set<std::string> kCommands = {
    "trans", "transn", "parse", "ptrans", "rule", "pg", "allrules", "allpgs", "allparsegroups",
    "listruleids", "deln", "del", "clear", "addfail", "rmfail", "listfails", "listfilters",
    "addfilter", "unkpolicy", "lengthlimit", "parsebeam", "openclass", "topnode",
    "normalizecase", "showtrace", "arcscores", "utf8", "latin1", "allowedpartials",
    "partialfilter", "debugstatus", "parsedebug", "transferdebug", "fsdebug", "minimaldebug",
    "attemptdebug", "traversedebug", "filldebug", "grammardebug", "enginedebug", "uselimits",
    "findall", "sortrules", "skipsort", "checklexicon", "latticedups", "srclang", "tgtlang"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullBuf null;
  std::streambuf* out = std::cout.rdbuf(&null);
  std::streambuf* err = std::cerr.rdbuf(&null);
  {
    TransferEngine engine;
    engine.loadRuleFile(FUZZ_DATA "/search-grammar.trf");
    engine.loadRuleFile(FUZZ_DATA "/search-lexicon.trf");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (int n = 0; n < 32 && std::getline(in, line); ++n) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      engine.processCommand(kCommands.count(first) ? line : "trans " + line);
    }
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  return 0;
}
