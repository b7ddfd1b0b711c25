// tests/fuzz/server/ServerFuzz.cpp
// The multi-engine server's serving of one connection, fed the input as
// the client's byte stream through a local socket pair (the client then
// closes its side). Any stream must be served to its end without a crash,
// a hang or a leak; the replies are read and dropped.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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
  static NullBuf null;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  // The client: writes the stream, closes its sending side, reads all.
  std::thread client([&] {
    for (size_t sent = 0; sent < size;) {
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
    engine.loadRuleFile(FUZZ_DATA "/memt-lexicon.trf");
    engine.unkpolicy = "*copy*";
    engine.memt.timeoutms = 2000;
    engine.memt.requestlimit = 1 << 16;
    engine.memt.serve(pair[0]);
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  close(pair[0]);
  client.join();
  close(pair[1]);
  return 0;
}
