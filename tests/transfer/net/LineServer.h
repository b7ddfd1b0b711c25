// tests/transfer/net/LineServer.h
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the morphology servers: listens on a free loopback port,
// serves one connection at a time, reads request lines and answers each
// with what `answer` returns for it. Two answers are special: kSilent sends
// nothing (a server that hangs), kClose closes the connection.
class LineServer {
 public:
  static const char* const kSilent;
  static const char* const kClose;
  using Answer = std::function<std::string(const std::string& request)>;

  explicit LineServer(Answer answer);
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  int port() const { return port_; }
  std::vector<std::string> requests() const;

 private:
  void run();
  void serve(int fd);

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connection_{-1};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens: connecting is refused.
int ClosedPort();

// A listening loopback socket on a free port; `port` gets the port.
int ListenOnFreePort(int& port);
