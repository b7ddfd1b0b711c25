// tests/morph/ServerProcess.h
// morph-server started on a free loopback port for a test, and a client.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace morphtest {

// The installed transducers of the English-Spanish pair.
extern const char* const kAnalyser;
extern const char* const kGenerator;

// Starts build/bin/morph-server with `args` after the mode and "--port 0",
// reads the port from its first line of output. Stopped by SIGTERM when
// destroyed (or by stop()).
class ServerProcess {
 public:
  ServerProcess(const std::string& mode, const std::vector<std::string>& args);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends SIGTERM and waits; the exit status, or -1 when it did not exit.
  int stop();
  // What the server wrote on its error stream so far (after stop(): all).
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string errFile_;
};

// One client connection to 127.0.0.1:port.
class Client {
 public:
  explicit Client(int port);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& text);
  // One reply line without its line end; "<closed>" when the server closed
  // the connection first, "<timeout>" after 10 s without a line.
  std::string readLine();
  std::string ask(const std::string& request) { return send(request + "\n") ? readLine() : "<send failed>"; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace morphtest
