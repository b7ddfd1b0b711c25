// transfer/net/MemtServer.h
// A TCP server of quoted-word requests for a multi-engine system. Every
// connection is served in a process of its own: the client receives
// "Ready!", sends lines such as `DAVU "la" "casa"` and gets back what the
// answer function makes of the words; "*EOF*" or closing the connection
// ends the serving.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class MemtServer {
 public:
  using Answer = std::function<std::string(const std::vector<std::string>& words)>;

  // The reply to the words of one request line.
  Answer answer;
  // How long a client may stay silent, and how long a request line may be;
  // a client past either loses its connection.
  int timeoutms = 600000;
  std::size_t requestlimit = 1 << 20;

  // The listening socket on `port` (0 takes a free port); -1 after
  // reporting a failure.
  static int openListener(int port);
  // Accepts connections for ever, serving each in a child process.
  [[noreturn]] void run(int listener);
  // Serves one connection; returns the status its process ends with.
  int serve(int connection);
};

// The words of a request line from position `from`: the text between each
// pair of double quotes, a backslash taking the character after it into the
// word. Text outside quotes, and a last word whose quote is never closed,
// are ignored.
std::vector<std::string> requestWords(const std::string& line, std::size_t from);
