// transfer/net/NetLines.cpp
#include "transfer/net/NetLines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace NetLines {

namespace {

std::string systemError(const char* step, int err) {
  return std::string(step) + ": " + std::strerror(err);
}

}  // namespace

int connectTo(const std::string& host, int port, int timeoutms, std::string& error) {
  // The port is checked before htons narrows it to 16 bits, where 65536 would become 0.
  if (port < 1 || port > 65535) {
    error = "connect: port " + std::to_string(port) + " is not from 1 to 65535";
    return -1;
  }
  addrinfo hints{};
  // AF_INET makes every result a sockaddr_in, which is what the memcpy below copies; only the
  // first result is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || !found) {
    error = std::string("gethostbyname: ") +
            (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
    if (found) freeaddrinfo(found);
    return -1;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  // getaddrinfo was given no service, so the port is set here in network byte order.
  address.sin_port = htons(static_cast<uint16_t>(port));

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = systemError("socket", errno);
    return -1;
  }
  // Non-blocking while connecting, so that an unreachable host cannot keep
  // the engine waiting longer than the limit.
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    err = errno;
    // EINPROGRESS is the usual answer of a non-blocking connect; the outcome is known once the
    // socket becomes writable. Any other errno fails at once.
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      // An interrupted poll is restarted; a timeoutms of 0 or less waits without limit.
      do ready = poll(&p, 1, timeoutms > 0 ? timeoutms : -1);
      while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        err = ETIMEDOUT;
      } else if (ready < 0) {
        err = errno;
      } else {
        socklen_t len = sizeof err;
        // Writability alone does not mean success: SO_ERROR holds the connect's result, 0 when it
        // succeeded.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  if (err != 0) {
    close(fd);
    error = systemError("connect", err);
    return -1;
  }
  // Restoring the original flags makes later sends and receives blocking again, bounded only by
  // the socket timeouts.
  fcntl(fd, F_SETFL, flags);
  return fd;
}

bool sendAll(int fd, const std::string& text, std::string& error) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE; a partial send
    // advances sent and the loop sends the rest.
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EAGAIN and EWOULDBLOCK come from the SO_SNDTIMEO limit running out.
      error = errno == EAGAIN || errno == EWOULDBLOCK
                  ? std::string("send: the peer took nothing within the time limit")
                  : systemError("send", errno);
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

void setTimeout(int fd, int option, int timeoutms) {
  timeval tv{};
  // A zero timeval means no limit, so 0 or a negative value clears the bound; 2500 ms becomes 2 s
  // and 500000 µs.
  if (timeoutms > 0) {
    tv.tv_sec = timeoutms / 1000;
    tv.tv_usec = (timeoutms % 1000) * 1000;
  }
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

void setReceiveTimeout(int fd, int timeoutms) { setTimeout(fd, SO_RCVTIMEO, timeoutms); }

void setSendTimeout(int fd, int timeoutms) { setTimeout(fd, SO_SNDTIMEO, timeoutms); }

ReadEnd readLine(int fd, std::size_t piece, std::size_t limit, std::string& pending,
                 std::string& line, std::string& error) {
  std::string text;
  // Starting from the pending text lets a line that arrived with an earlier one be returned
  // without any receive.
  text.swap(pending);
  // At least one byte, since a zero-length recv returns 0 and would look like a closed peer.
  std::string buffer(piece == 0 ? 1 : piece, '\0');
  // Only the text that arrived since the last look is searched, so a long
  // line costs its length, not its length times its pieces.
  std::size_t searched = 0;
  for (;;) {
    const std::size_t newline = text.find('\n', searched);
    // Set before more text is appended, so the next search starts at the new bytes only.
    searched = text.size();
    if (newline != std::string::npos) {
      // With limit 4, "abcdef\n" has its line feed at 6, so it is too long and line gets "abcd"; a
      // line of exactly limit bytes is accepted.
      if (newline > limit) {
        line = text.substr(0, limit);
        return ReadEnd::TooLong;
      }
      line = text.substr(0, newline);
      pending = text.substr(newline + 1);
      return ReadEnd::Line;
    }
    // The text grows to at most limit plus one piece before this test gives up.
    if (text.size() > limit) {
      line = text.substr(0, limit);
      return ReadEnd::TooLong;
    }
    const ssize_t n = recv(fd, &buffer[0], buffer.size(), 0);
    if (n > 0) {
      text.append(buffer, 0, static_cast<std::size_t>(n));
      continue;
    }
    // The partial text is still handed back when no line feed arrived.
    line = text;
    if (n == 0) return ReadEnd::Closed;
    if (errno == EINTR) continue;
    // EAGAIN and EWOULDBLOCK come from the SO_RCVTIMEO limit running out.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadEnd::TimedOut;
    error = systemError("recv", errno);
    return ReadEnd::Failed;
  }
}

std::string describe(ReadEnd end, std::size_t limit, int timeoutms, const std::string& error) {
  switch (end) {
    case ReadEnd::Line:
      return "sent a line";
    case ReadEnd::Closed:
      return "closed the connection before a line end";
    case ReadEnd::TooLong:
      return "sent more than " + std::to_string(limit) + " bytes without a line end";
    case ReadEnd::TimedOut:
      return "sent no line end within " + std::to_string(timeoutms) + " ms";
    case ReadEnd::Failed:
      return error;
  }
  // Reached only for a value outside the enum; the caller's error text is returned.
  return error;
}

}  // namespace NetLines
