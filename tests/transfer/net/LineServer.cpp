// tests/transfer/net/LineServer.cpp
#include "tests/transfer/net/LineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// Runs a loopback test server on its own thread: the constructor listens on a kernel-chosen port
// and starts run, which accepts one connection at a time and hands it to serve. Serve splits
// received bytes into newline-ended requests, records each under the mutex and replies with the
// answer callback; the two marker strings mean close or send nothing. The destructor sets stop_
// and shuts sockets down so blocked calls return before joining.
const char* const LineServer::kSilent = "<silent>";
const char* const LineServer::kClose = "<close>";

namespace {

int BoundSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back.
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

int ListenOnFreePort(int& port) {
  const int fd = BoundSocket(port);
  listen(fd, 10);
  return fd;
}

int ClosedPort() {
  // Bound but not listening: the port stays ours and refuses connections.
  static int port = 0;
  static const int fd = BoundSocket(port);
  (void)fd;
  return port;
}

LineServer::LineServer(Answer answer) : answer_(std::move(answer)) {
  listener_ = ListenOnFreePort(port_);
  thread_ = std::thread([this] { run(); });
}

LineServer::~LineServer() {
  stop_ = true;
  // Shutting down the listener and the live connection wakes a blocked accept or recv, so join can
  // return.
  shutdown(listener_, SHUT_RDWR);
  const int c = connection_.load();
  if (c >= 0) shutdown(c, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

std::vector<std::string> LineServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LineServer::run() {
  while (!stop_) {
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) {
      if (stop_) return;
      continue;
    }
    connection_ = fd;
    if (!stop_) serve(fd);
    connection_ = -1;
    close(fd);
  }
}

void LineServer::serve(int fd) {
  std::string buffer;
  char piece[512];
  for (;;) {
    const std::size_t newline = buffer.find('\n');
    if (newline == std::string::npos) {
      const ssize_t n = recv(fd, piece, sizeof piece, 0);
      // A closed peer, an error or a shutdown ends serving, and any unterminated tail is dropped.
      if (n <= 0) return;
      buffer.append(piece, static_cast<std::size_t>(n));
      continue;
    }
    const std::string request = buffer.substr(0, newline);
    // For example, buffer "A\nB" yields request "A" and keeps "B".
    buffer.erase(0, newline + 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    const std::string reply = answer_(request);
    if (reply == kClose) return;
    if (reply == kSilent) continue;
    // MSG_NOSIGNAL stops a vanished client from raising SIGPIPE.
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
}
