// tests/fuzz/morph/MorphologyReplyFuzz.cpp
// A morphology server's reply: the first byte chooses the case policy and
// the whole-sentence mode, the rest is what the server sends (through a
// local socket pair standing in for the connection). Word lookup with it,
// and again from the cache, must not crash, hang or leak, and must add no
// rule that the analyses do not describe.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "transfer/engine/TransferEngine.h"

namespace {

class NullBuf : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static NullBuf null;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  const int mode = data[0];
  std::thread server([&] {
    for (size_t sent = 1; sent < size;) {
      const ssize_t n = send(pair[1], data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    char piece[4096];
    while (recv(pair[1], piece, sizeof piece, 0) > 0) {
    }
  });
  std::streambuf* out = std::cout.rdbuf(&null);
  std::streambuf* err = std::cerr.rdbuf(&null);
  {
    TransferEngine engine;
    engine.normalizecase = mode % 3;
    engine.loadRuleFile(FUZZ_DATA "/morph-lexicon.trf");
    engine.morph.timeoutms = 2000;
    engine.morph.socket = pair[0];
    engine.morph.inited = true;
    engine.morphtype = TransferEngine::SERVER;
    if (mode & 4) engine.processCommand("parsebyfs on");
    const std::size_t before = engine.rules.size();
    engine.parse("casas rojas");
    engine.parse("casas casas");
    // Each analysis adds at most its translations, each word one unknown
    // entry more: nothing beyond a sane number of rules.
    if (engine.rules.size() > before + 4 + 2 * size) std::abort();
    // The engine closes the connection it was given.
    engine.morph.disconnect();
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  server.join();
  close(pair[1]);
  return 0;
}
