// transfer/net/MemtServer.h
// A TCP server of quoted-word requests for a multi-engine system. Every
// connection is served in a process of its own: the client receives
// "Ready!", sends lines such as `DAVU "la" "casa"` and gets back what the
// answer function makes of the words; "*EOF*" or closing the connection
// ends the serving.
#pragma once

#include <chrono>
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
  // What one request may ask: at most `wordlimit` words, answered within
  // `budgetms` of wall time. A request over either gets a reply block that
  // holds one line "ERROR: ..." instead of arcs.
  std::size_t wordlimit = 1000;
  int budgetms = 60000;
  // How long a send may wait for a client that does not read; when it
  // expires the client is taken as gone and its process ends.
  int sendtimeoutms = 60000;

  // Asked by the answer function between pieces of its work: false when
  // the request must stop, because its budget is spent or its client is
  // gone. Outside a request it is always true.
  bool proceed();

  // The listening socket on `port` (0 takes a free port); -1 after
  // reporting a failure.
  static int openListener(int port);
  // Accepts connections for ever, serving each in a child process.
  [[noreturn]] void run(int listener);
  // Serves one connection; returns the status its process ends with.
  int serve(int connection);

 private:
  enum class Stop { None, Budget, Gone };
  // Writes one message line to the error stream with a single write, so
  // that lines of concurrent children do not run together.
  static void report(const std::string& line);
  // Answers one "DAVU " line; false when the connection must end.
  bool answerRequest(int connection, const std::string& line);

  int connection_ = -1;  // of the request being answered
  std::chrono::steady_clock::time_point deadline_;
  bool held_ = false;  // the line feed after the reply's "(" is still to be sent
  Stop stop_ = Stop::None;
};

// The words of a request line from position `from`: the text between each
// pair of double quotes, a backslash taking the character after it into the
// word. Text outside quotes, and a last word whose quote is never closed,
// are ignored.
std::vector<std::string> requestWords(const std::string& line, std::size_t from);
