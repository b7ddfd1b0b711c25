// morph/LineServer.cpp
#include "morph/LineServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <vector>

namespace morph {

namespace {

// The stop flag and the wake pipe belong to the process, not to one server. stop touches only the
// flag and write(), so it can also be called from a signal handler.
volatile std::sig_atomic_t gStop = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Non-blocking descriptors make recv, send and accept return EAGAIN instead of stalling the single
// loop. FD_CLOEXEC keeps the descriptor out of programs started with exec.
void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

// The wake pipe is left open because other servers in the process may still use it.
LineServer::~LineServer() {
  for (auto& entry : connections_) ::close(entry.second.fd);
  if (listener_ >= 0) ::close(listener_);
}

void LineServer::stop() {
  gStop = 1;
  if (gWakeWrite >= 0) {
    ssize_t ignored = ::write(gWakeWrite, "x", 1);
    (void)ignored;
  }
}

bool LineServer::listen(const Options& options, std::string& error) {
  options_ = options;
  // Port 0 is accepted; the kernel then picks a free port, which getsockname reports below.
  if (options.port < 0 || options.port > 65535) {
    error = "port " + std::to_string(options.port) + " is out of range";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Because of AI_NUMERICHOST no name lookup is done, and only the first address returned is
  // bound.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options.port);
  int rc = getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = "host " + options.host + ": " + gai_strerror(rc) + " (a numeric address is expected)";
    return false;
  }
  int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    freeaddrinfo(found);
    return false;
  }
  int one = 1;
  // SO_REUSEADDR allows binding again at once after a restart, while old connections on the port
  // linger.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
    error = options.host + " port " + service + ": " + std::strerror(errno);
    ::close(fd);
    freeaddrinfo(found);
    return false;
  }
  freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  setNonBlocking(fd);
  listener_ = fd;

  // The pipe is made once per process. Both ends are non-blocking, so stop never blocks on a full
  // pipe and the draining read in pollOnce ends with EAGAIN.
  if (gWakeRead < 0) {
    int wake[2];
    if (pipe(wake) != 0) {
      error = std::string("pipe: ") + std::strerror(errno);
      return false;
    }
    setNonBlocking(wake[0]);
    setNonBlocking(wake[1]);
    gWakeRead = wake[0];
    gWakeWrite = wake[1];
  }
  return true;
}

bool LineServer::takeLine(Connection& c, std::string& line) const {
  // scanned marks how far in has already been searched without finding a newline, so a partial
  // line is not rescanned. For "ab\r\ncd", end is 3 and the CR is dropped, giving "ab"; in becomes
  // "cd".
  std::size_t end = c.in.find('\n', c.scanned);
  if (end == std::string::npos) {
    c.scanned = c.in.size();
    return false;
  }
  std::size_t len = end;
  if (len > 0 && c.in[len - 1] == '\r') --len;
  line.assign(c.in, 0, len);
  c.in.erase(0, end + 1);
  c.scanned = 0;
  return true;
}

bool LineServer::next(std::uint64_t& connection, std::string& line) {
  for (;;) {
    if (gStop) return false;
    // Round robin: the first connection after the one served last that has
    // a whole line and room for its answer.
    std::vector<std::uint64_t> order;
    order.reserve(connections_.size());
    // For example, with connections 1, 2 and 5 and lastServed_ 2, the order is 5, 1, 2.
    for (auto it = connections_.upper_bound(lastServed_); it != connections_.end(); ++it)
      order.push_back(it->first);
    for (auto it = connections_.begin(); it != connections_.end() && it->first <= lastServed_; ++it)
      order.push_back(it->first);
    for (std::uint64_t id : order) {
      // Ids are looked up again because this loop can close connections.
      auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      Connection& c = it->second;
      // While a client leaves more than maxPending bytes of answers unread, its requests wait.
      if (c.out.size() > options_.maxPending) continue;
      std::size_t end = c.in.find('\n', c.scanned);
      // A complete line longer than maxLine also closes the connection.
      if (end != std::string::npos && end > options_.maxLine) {
        tooLong(id);
        continue;
      }
      if (takeLine(c, line)) {
        lastServed_ = connection = id;
        return true;
      }
      // The client has stopped sending, every answer has gone out and no whole line is left.
      if (c.peerClosed && c.out.empty()) close(id, "closed by the client");
    }
    const std::int64_t now = nowMs();
    closeIdle(now);
    // -1 waits without limit. Otherwise poll waits until 1 ms past the soonest idle deadline:
    // lastActive 1000, 30 idle seconds and now 20000 give 11001.
    int timeout = -1;
    if (options_.idleSeconds > 0 && !connections_.empty()) {
      std::int64_t soonest = INT64_MAX;
      for (auto& entry : connections_)
        soonest = std::min<std::int64_t>(soonest, entry.second.lastActive + options_.idleSeconds * 1000LL);
      timeout = static_cast<int>(std::max<std::int64_t>(0, soonest - now) + 1);
    }
    pollOnce(timeout);
  }
}

void LineServer::send(std::uint64_t connection, const std::string& text) {
  auto it = connections_.find(connection);
  // Text for a connection that is already closed is dropped. What send cannot write now waits for
  // POLLOUT.
  if (it == connections_.end()) return;
  it->second.out += text;
  writeTo(connection, it->second);
}

void LineServer::drain(int seconds) {
  const std::int64_t until = nowMs() + seconds * 1000LL;
  for (;;) {
    bool pending = false;
    for (auto& entry : connections_) pending = pending || !entry.second.out.empty();
    std::int64_t left = until - nowMs();
    if (!pending || left <= 0) return;
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (auto& entry : connections_)
      if (!entry.second.out.empty()) {
        fds.push_back({entry.second.fd, POLLOUT, 0});
        ids.push_back(entry.first);
      }
    // A timeout or a poll error ends the drain even if output is still pending.
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      auto it = connections_.find(ids[i]);
      if (it != connections_.end() && fds[i].revents) writeTo(ids[i], it->second);
    }
  }
}

int LineServer::pollOnce(int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<std::uint64_t> ids;
  // Slot 0 is the wake pipe and slot 1 the listener; connection slots start at 2 and run parallel
  // to ids.
  fds.push_back({gWakeRead, POLLIN, 0});
  fds.push_back({listener_, POLLIN, 0});
  for (auto& entry : connections_) {
    const Connection& c = entry.second;
    short events = 0;
    // Unread answers or a long backlog of requests: wait for the client.
    if (!c.peerClosed && c.out.size() <= options_.maxPending && c.in.size() <= 2 * options_.maxLine)
      events |= POLLIN;
    if (!c.out.empty()) events |= POLLOUT;
    fds.push_back({c.fd, events, 0});
    ids.push_back(entry.first);
  }
  int n = poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return n;
  // Emptying the pipe keeps the next poll from returning at once.
  if (fds[0].revents) {
    char buf[64];
    while (::read(gWakeRead, buf, sizeof buf) > 0) {
    }
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    short revents = fds[i + 2].revents;
    if (!revents) continue;
    auto it = connections_.find(ids[i]);
    if (it == connections_.end()) continue;
    if (revents & POLLOUT) writeTo(ids[i], it->second);
    // writeTo may have closed the connection, so the reference is not reused.
    it = connections_.find(ids[i]);
    if (it == connections_.end()) continue;
    // Hang-ups and errors go to readFrom too, where recv reports the end or the failure.
    if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(ids[i], it->second);
  }
  // Accepting last keeps new connections out of this pass, whose ids were taken before the poll.
  if (fds[1].revents) acceptAll();
  return n;
}

void LineServer::acceptAll() {
  for (;;) {
    // One readiness event can stand for several waiting clients, so accept runs until EAGAIN.
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK && options_.debug)
        std::cerr << "morph-server: accept: " << std::strerror(errno) << std::endl;
      return;
    }
    setNonBlocking(fd);
    int one = 1;
    // TCP_NODELAY sends short answers at once instead of holding them back to join later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection c;
    c.fd = fd;
    c.lastActive = nowMs();
    // Ids only increase, so the map's order is the order of opening, which round robin relies on.
    std::uint64_t id = nextId_++;
    connections_.emplace(id, std::move(c));
    if (options_.debug) std::cerr << "morph-server: connection " << id << " opened" << std::endl;
  }
}

void LineServer::readFrom(std::uint64_t id, Connection& c) {
  char buf[65536];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
      c.lastActive = nowMs();
      // Only the unscanned part is searched; with no newline yet, a partial line over maxLine is
      // rejected.
      if (c.in.find('\n', c.scanned) == std::string::npos) {
        if (c.in.size() > options_.maxLine) {
          tooLong(id);
          return;
        }
        c.scanned = c.in.size();
      }
      // Reading stops here, and pollOnce does not ask for POLLIN again until lines are consumed.
      if (c.in.size() > 2 * options_.maxLine) return;  // enough backlog for now
      // A short read emptied the socket: spare the call that would say so.
      if (static_cast<std::size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The client is done sending: answer what it sent, then close.
    c.peerClosed = true;
    // On end of input, the connection stays open while answers or whole lines remain; next and
    // writeTo close it later.
    if (n < 0 || (c.out.empty() && c.in.find('\n') == std::string::npos))
      close(id, n < 0 ? "receive failed" : "closed by the client");
    return;
  }
}

void LineServer::writeTo(std::uint64_t id, Connection& c) {
  while (!c.out.empty()) {
    // MSG_NOSIGNAL makes a vanished peer produce an EPIPE error instead of SIGPIPE.
    ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<std::size_t>(n));
      c.lastActive = nowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close(id, "send failed");
    return;
  }
  // Once the output is flushed, a client that has closed and has no whole line left is closed.
  if (c.peerClosed && c.in.find('\n') == std::string::npos) close(id, "closed by the client");
}

// An unknown id is ignored. Erasing frees the Connection, so callers must not touch it afterwards.
void LineServer::close(std::uint64_t id, const char* why) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  ::close(it->second.fd);
  connections_.erase(it);
  if (options_.debug) std::cerr << "morph-server: connection " << id << " " << why << std::endl;
}

void LineServer::tooLong(std::uint64_t id) {
  // This is reported even when debug output is off.
  std::cerr << "morph-server: connection " << id << ": a request line over " << options_.maxLine
            << " bytes; closing it" << std::endl;
  close(id, "closed");
}

void LineServer::closeIdle(std::int64_t now) {
  if (options_.idleSeconds <= 0) return;
  for (auto it = connections_.begin(); it != connections_.end();) {
    std::uint64_t id = it->first;
    bool idle = now - it->second.lastActive >= options_.idleSeconds * 1000LL;
    // The iterator moves on before close erases the entry it pointed to.
    ++it;
    if (idle) close(id, "idle too long");
  }
}

}  // namespace morph
