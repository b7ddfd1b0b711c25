// tests/fuzz/lattice/LatticeFuzz.cpp
// A lattice file decoded with the small model, as the `decode` command
// does: any bytes must decode (or be reported line by line) without a crash
// or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "transfer/engine/TransferEngine.h"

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
    char name[] = "/tmp/fuzz_lattice.XXXXXX";
    return std::string(mkdtemp(name));
  }();
  std::streambuf* out = std::cout.rdbuf(&null);
  std::streambuf* err = std::cerr.rdbuf(&null);
  static TransferEngine engine;
  static const bool loaded = [] {
    engine.loadLM(FUZZ_DATA "/lm-tiny.idx", FUZZ_DATA "/lm-tiny.txt");
    return true;
  }();
  (void)loaded;
  {
    std::ofstream file(dir + "/in.ltc", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine.decodeLattice(dir + "/in.ltc", dir + "/out.sgm");
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  return 0;
}
