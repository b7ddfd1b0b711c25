// transfer/memtServer.cpp
// The engine as one engine of a multi-engine system: a TCP server that
// answers requests of quoted words with the lattice of their translations,
// serving every connection in a process of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "transfer/NetLines.h"
#include "transfer/transfer.h"

namespace {

void reportSystemError(const char* step) {
  std::cerr << step << ": " << std::strerror(errno) << std::endl;
}

// Collects every child that has ended, without waiting for running ones.
extern "C" void reapChildren(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// The words of a request: the text between each pair of double quotes, a
// backslash taking the character after it into the word. Text outside
// quotes, and a last word whose quote is never closed, are ignored.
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

[[noreturn]] void endProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  // The process shares its parent's open files: only our own streams are
  // flushed, nothing of the parent's is written twice.
  _exit(status);
}

}  // namespace

void TransferEngine::startMEMTServer(int serverport) {
  minimaldebug = false;
  std::cout << "Running Transfer MEMT server on port " << serverport << "... " << std::endl;
  const int listener = openMEMTListener(serverport);
  if (listener < 0) {
    std::cout.flush();
    std::exit(1);
  }
  runMEMTServer(listener);
}

int TransferEngine::openMEMTListener(int serverport) {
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
  if (listen(fd, 10) != 0) {
    reportSystemError("listen");
    close(fd);
    return -1;
  }
  return fd;
}

void TransferEngine::runMEMTServer(int listener) {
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
      const int status = serveMEMTConnection(connection);
      close(connection);
      endProcess(status);
    }
    close(connection);
  }
}

int TransferEngine::serveMEMTConnection(int connection) {
  std::cout << "In child\n" << std::flush;
  std::string error;
  if (!NetLines::sendAll(connection, "Ready!\n", error)) std::cerr << error << std::endl;
  NetLines::setReceiveTimeout(connection, servertimeoutms);
  std::string pending;
  for (;;) {
    std::string line;
    const NetLines::ReadEnd end =
        NetLines::readLine(connection, 2048, serverrequestlimit, pending, line, error);
    if (end == NetLines::ReadEnd::TooLong || end == NetLines::ReadEnd::TimedOut ||
        end == NetLines::ReadEnd::Failed) {
      std::cerr << "Client " << NetLines::describe(end, serverrequestlimit, servertimeoutms, error)
                << "; closing the connection" << std::endl;
      return 1;
    }
    // A connection closed without "*EOF*" ends as if it had been sent,
    // after its last unfinished line.
    const bool closed = end == NetLines::ReadEnd::Closed;
    if (closed && line.empty()) line = "*EOF*";
    if (line.compare(0, 5, "*EOF*") == 0) {
      std::cerr << "Finished.  Exiting" << std::endl;
      return 0;
    }
    if (line.compare(0, 5, "DAVU ") == 0) {
      const std::string reply = memtReply(requestWords(line, 5));
      if (!NetLines::sendAll(connection, reply, error)) std::cerr << error << std::endl;
    }
    if (closed) {
      std::cerr << "Finished.  Exiting" << std::endl;
      return 0;
    }
  }
}

std::string TransferEngine::memtReply(const std::vector<std::string>& words) {
  std::string reply = "(\n";
  chunkset.clear();
  if (words.empty()) {
    clear();
    topparse = -1;
    src_sentence_length = 0;
    return reply + ")\n";
  }
  parse(words);

  // Every constituent of the chart is translated in lattice mode, as for a
  // lattice file; its arc lines are caught here instead of being written.
  const transtypes oldtranstype = transtype;
  const int oldshowtrace = showtrace;
  const bool oldarcscores = usearcscores;
  auto lines = std::make_unique<std::ostringstream>();
  std::ostringstream& caught = *lines;
  std::unique_ptr<std::ostream> oldout = std::move(latticeout);
  latticeout = std::move(lines);
  transtype = LATTICE;
  showtrace = 0;         // arcs carry no trace
  usearcscores = false;  // and the score 1
  for (std::size_t i = 0; i < constituents.size(); ++i) {
    const Constituent& c = *constituents[i];
    if (c.end > src_sentence_length || c.type.compare(0, 4, "LIT-") == 0) continue;
    const int length = c.end - c.start;
    if (lengthlimit != 0 && length > static_cast<int>(lengthlimit)) continue;
    if (lengthlimit == 0 && uselimits && length > 8) continue;
    std::vector<std::string> translations;
    transfer(static_cast<int>(i), translations);
  }
  reply += caught.str();
  latticeout = std::move(oldout);
  transtype = oldtranstype;
  showtrace = oldshowtrace;
  usearcscores = oldarcscores;

  // With the language-model beams the arcs wait in the beams instead.
  for (auto& beam : rangeBeams)
    for (const auto& arc : beam.second)
      reply += "(" + std::to_string(arc->start) + " " + std::to_string(arc->end - 1) + " \"" +
               arc->tgt + "\" 1 \"" + arc->src + "\")\n";
  rangeBeams.clear();
  clear();
  return reply + ")\n";
}
