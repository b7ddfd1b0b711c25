// tests/morph/ServerProcess.cpp
#include "tests/morph/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace morphtest {

// These are absolute paths, so every test that starts a server needs the English-Spanish pair
// installed there.
const char* const kAnalyser = "/usr/share/apertium/apertium-eng-spa/eng-spa.automorf.bin";
const char* const kGenerator = "/usr/share/apertium/apertium-eng-spa/eng-spa.autogen.bin";

ServerProcess::ServerProcess(const std::string& mode, const std::vector<std::string>& args) {
  // mkstemp fills in the Xs in place, so name then holds the path that errors() reads; if this or
  // pipe fails, the constructor returns with pid_ -1 and port_ 0, and running() is false.
  char name[] = "/tmp/morph-server-err-XXXXXX";
  int errFd = mkstemp(name);
  if (errFd < 0) return;
  errFile_ = name;
  int out[2];
  if (pipe(out) != 0) return;
  std::vector<std::string> argv{"morph-server", mode, "--port", "0"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string program = std::string(REFINE_BIN_DIR) + "/morph-server";
  pid_ = fork();
  if (pid_ == 0) {
    // Never outlive the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // In the child, standard output becomes the pipe the port is read from and standard error
    // becomes the temporary file; both pipe ends are then closed, because dup2 has copied them.
    dup2(out[1], 1);
    dup2(errFd, 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
    cargs.push_back(nullptr);
    execv(program.c_str(), cargs.data());
    // If execv fails, the child exits with 127 without writing anything, so the parent reads no
    // port.
    _exit(127);
  }
  // The parent closes its write end so that its read sees end of file once the child exits,
  // instead of blocking on a pipe it still holds open itself.
  close(out[1]);
  close(errFd);
  // The first line is the port.
  std::string line;
  char c;
  pollfd p{out[0], POLLIN, 0};
  while (poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  port_ = std::atoi(line.c_str());
}

ServerProcess::~ServerProcess() {
  stop();
  if (!errFile_.empty()) unlink(errFile_.c_str());
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  pid_t done = 0;
  // A server that does not stop within 20 s is killed (and the test fails
  // on the status).
  for (int waited = 0; (done = waitpid(pid_, &status, WNOHANG)) == 0 && waited < 2000; ++waited)
    usleep(10000);
  // The wait above polls every 10 ms, 2000 times at most; a child still running after that is
  // killed and reaped by a blocking wait.
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  // A failed wait or an exit by signal gives -1; otherwise the server's own exit code is returned.
  if (done < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ServerProcess::errors() const {
  // If the temporary file was never created, errFile_ is empty, the open fails and the result is
  // an empty string.
  std::ifstream in(errFile_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Client::Client(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

Client::~Client() {
  if (fd_ >= 0) close(fd_);
}

bool Client::send(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a send on a connection the server closed into an error return instead of
    // SIGPIPE, so send() returns false; short sends are continued from where they stopped.
    ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Client::readLine() {
  for (;;) {
    // pending_ keeps whatever arrived after the first line end, so several replies received in one
    // recv are handed out one per call.
    auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd p{fd_, POLLIN, 0};
    // The 10 s limit applies to each wait, not to the whole line, so a reply that keeps trickling
    // in can take longer.
    if (poll(&p, 1, 10000) <= 0) return "<timeout>";
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return "<closed>";
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace morphtest
