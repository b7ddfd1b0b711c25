// morph/LineServer.h
// A single-threaded TCP server of request lines over many connections.
//
// Requests are taken one at a time in arrival order across connections and
// answered in the order taken; a connection may send several lines before
// reading the answers. Limits protect the server: a line longer than
// maxLine closes its connection, so does a connection idle for longer than
// idleSeconds, and a connection whose unread answers pile up beyond
// maxPending is not read from until it catches up.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace morph {

class LineServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
    int port = 0;                    // 0: any free port
    int idleSeconds = 300;           // 0: no limit
    std::size_t maxLine = 64 * 1024;
    std::size_t maxPending = 4 * 1024 * 1024;
    bool debug = false;  // connection events on the error stream
  };

  LineServer() = default;
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Binds and listens; false with `error` set when it cannot.
  bool listen(const Options& options, std::string& error);
  int port() const { return port_; }

  // Waits for the next request line (without its line end) and the id of
  // the connection it came on. False once stop() was called.
  bool next(std::uint64_t& connection, std::string& line);

  // Queues `text` (one whole answer, line end included) for a connection;
  // dropped when the connection has gone.
  void send(std::uint64_t connection, const std::string& text);

  // Makes next() return false; safe to call from a signal handler.
  static void stop();

  // Sends what is queued, for at most `seconds`; for a clean shutdown.
  void drain(int seconds);

 private:
  struct Connection {
    int fd = -1;
    std::string in;      // received, not yet taken
    std::size_t scanned = 0;  // bytes of `in` known to hold no line end
    std::string out;     // answers not yet sent
    std::int64_t lastActive = 0;  // milliseconds
    bool peerClosed = false;      // the client sent its last byte
  };

  bool takeLine(Connection& c, std::string& line) const;
  void acceptAll();
  void readFrom(std::uint64_t id, Connection& c);
  void writeTo(std::uint64_t id, Connection& c);
  void close(std::uint64_t id, const char* why);
  void tooLong(std::uint64_t id);
  void closeIdle(std::int64_t now);
  int pollOnce(int timeoutMs);

  Options options_;
  int listener_ = -1;
  int port_ = 0;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Connection> connections_;
  std::uint64_t lastServed_ = 0;  // round robin over connections
};

}  // namespace morph
