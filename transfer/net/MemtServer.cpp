// transfer/net/MemtServer.cpp
#include "transfer/net/MemtServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "transfer/net/NetLines.h"

namespace {

void reportSystemError(const char* step) {
  const std::string line = std::string(step) + ": " + std::strerror(errno) + "\n";
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cerr.flush();
}

// Collects every child that has ended, without waiting for running ones.
extern "C" void reapChildren(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

[[noreturn]] void endProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  // The process shares its parent's open files: only our own streams are
  // flushed, nothing of the parent's is written twice.
  _exit(status);
}

}  // namespace

int MemtServer::openListener(int serverport) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reportSystemError("socket");
    return -1;
  }
  const int yes = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
    reportSystemError("setsockopt");
    close(fd);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(serverport));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    reportSystemError("bind");
    close(fd);
    return -1;
  }
  // A burst of clients larger than the queue would leave some connected
  // by the kernel but never accepted, each waiting for a "Ready!" that does
  // not come: the queue is as long as the system allows.
  if (listen(fd, SOMAXCONN) != 0) {
    reportSystemError("listen");
    close(fd);
    return -1;
  }
  return fd;
}

void MemtServer::run(int listener) {
  struct sigaction reaper {};
  reaper.sa_handler = reapChildren;
  sigemptyset(&reaper.sa_mask);
  reaper.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // A client that goes away must not kill the process writing to it.
  if (sigaction(SIGCHLD, &reaper, nullptr) != 0 || sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    reportSystemError("sigaction");
    std::cout.flush();
    std::exit(1);
  }
  for (;;) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int connection = accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
    if (connection < 0) {
      if (errno == EINTR) continue;
      reportSystemError("accept");
      // Out of descriptors or memory: give the system a moment instead of
      // spinning on the same failure.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) usleep(100000);
      continue;
    }
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    std::cout << "server: got connection from " << text << "\n";
    // Whatever is buffered now is the parent's; the child must not write it
    // again.
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) {
      reportSystemError("fork");
      close(connection);
      continue;
    }
    if (child == 0) {
      close(listener);
      signal(SIGCHLD, SIG_DFL);
      const int status = serve(connection);
      close(connection);
      endProcess(status);
    }
    close(connection);
  }
}

void MemtServer::report(const std::string& line) {
  const std::string text = line + "\n";
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cerr.flush();
}

bool MemtServer::proceed() {
  if (connection_ < 0) return true;
  if (stop_ != Stop::None) return false;
  if (budgetms > 0 && std::chrono::steady_clock::now() > deadline_) {
    stop_ = Stop::Budget;
    return false;
  }
  pollfd p{connection_, POLLRDHUP, 0};
  if (poll(&p, 1, 0) > 0) {
    if (p.revents & (POLLHUP | POLLERR)) {
      stop_ = Stop::Gone;
      return false;
    }
    // The client has closed its side: it may still read, or be gone. The
    // held line feed is sent now; a client that has gone answers it with a
    // reset, seen on the next call.
    if ((p.revents & POLLRDHUP) && held_) {
      held_ = false;
      std::string error;
      if (!NetLines::sendAll(connection_, "\n", error)) {
        stop_ = Stop::Gone;
        return false;
      }
    }
  }
  return true;
}

int MemtServer::serve(int connection) {
  std::cout << "In child\n" << std::flush;
  std::string error;
  NetLines::setReceiveTimeout(connection, timeoutms);
  NetLines::setSendTimeout(connection, sendtimeoutms);
  if (!NetLines::sendAll(connection, "Ready!\n", error)) report(error);
  std::string pending;
  for (;;) {
    std::string line;
    const NetLines::ReadEnd end =
        NetLines::readLine(connection, 2048, requestlimit, pending, line, error);
    if (end == NetLines::ReadEnd::TooLong || end == NetLines::ReadEnd::TimedOut ||
        end == NetLines::ReadEnd::Failed) {
      report("Client " + NetLines::describe(end, requestlimit, timeoutms, error) +
             "; closing the connection");
      return 1;
    }
    // A connection closed without "*EOF*" ends as if it had been sent,
    // after its last unfinished line.
    const bool closed = end == NetLines::ReadEnd::Closed;
    if (closed && line.empty()) line = "*EOF*";
    if (line.compare(0, 5, "*EOF*") == 0) {
      report("Finished.  Exiting");
      return 0;
    }
    if (line.compare(0, 5, "DAVU ") == 0 && !answerRequest(connection, line)) return 1;
    if (closed) {
      report("Finished.  Exiting");
      return 0;
    }
  }
}

bool MemtServer::answerRequest(int connection, const std::string& line) {
  const std::vector<std::string> words = requestWords(line, 5);
  std::string error;
  std::string reply;
  if (words.size() > wordlimit) {
    const std::string what = "request of " + std::to_string(words.size()) +
                             " words is over the limit of " + std::to_string(wordlimit) + " words";
    report("A " + what + "; the client gets an error reply");
    reply = "(\nERROR: " + what + "\n)\n";
  } else {
    // The reply's "(" goes out at once and its line feed is held back, so
    // that a client closing its side during the work can be tried with it
    // (see proceed) while the reply stays the same text.
    // The buffers may be full of earlier replies: the "(" can time out too.
    if (!NetLines::sendAll(connection, "(", error)) {
      report(error + "; the client is gone or does not read, closing the connection");
      return false;
    }
    connection_ = connection;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetms);
    held_ = true;
    stop_ = Stop::None;
    std::string block = answer ? answer(words) : "(\n)\n";
    connection_ = -1;
    if (stop_ == Stop::Gone) {
      report("Client went away during a request; closing the connection");
      return false;
    }
    if (stop_ == Stop::Budget) {
      const std::string what = "request of " + std::to_string(words.size()) +
                               " words took more than " + std::to_string(budgetms) +
                               " ms and was stopped";
      report("A " + what + "; the client gets an error reply");
      block = "(\nERROR: " + what + "\n)\n";
    }
    // The block begins with "(\n": its "(" is out, and its line feed too
    // unless still held.
    reply = block.substr(std::min<std::size_t>(block.size(), held_ ? 1 : 2));
  }
  if (!NetLines::sendAll(connection, reply, error)) {
    report(error + "; the client is gone or does not read, closing the connection");
    return false;
  }
  return true;
}

std::vector<std::string> requestWords(const std::string& line, std::size_t from) {
  std::vector<std::string> words;
  bool inside = false;
  std::string word;
  for (std::size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (!inside) {
      if (c == '"') {
        inside = true;
        word.clear();
      }
    } else if (c == '\\') {
      if (++i < line.size()) word += line[i];
    } else if (c == '"') {
      words.push_back(word);
      inside = false;
    } else {
      word += c;
    }
  }
  return words;
}
