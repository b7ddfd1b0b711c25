// transfer/net/MorphologyClient.h
// The client of one morphology server (analysis or generation): a TCP
// connection kept open for the life of the client, one request line out,
// one reply line of feature-structure text back.
#pragma once

#include <cstddef>
#include <string>

class MorphologyClient {
 public:
  // `server` names the server in messages ("morphology", "generation");
  // replies are read in pieces of at most `piece` bytes.
  MorphologyClient(const char* server, std::size_t piece) : server_(server), piece_(piece) {}
  ~MorphologyClient() { disconnect(); }
  MorphologyClient(const MorphologyClient&) = delete;
  MorphologyClient& operator=(const MorphologyClient&) = delete;

  // Connects to `host` at `port`, closing any earlier connection first.
  // False after reporting the failure on the error stream.
  bool connect(const std::string& host, int port);
  void disconnect();
  bool connected() const { return inited && socket >= 0; }
  // For a process forked from the connection's owner: gives up the
  // inherited connection without touching it (the owner keeps using it) and
  // connects anew to the same server, so that the two processes' requests
  // and replies never mix. True when there was no connection to replace.
  bool reopen();

  // Sends `request` as one line (line ends inside it become blanks) and
  // reads the reply line, with its line end, into `reply`. A failed
  // exchange (the server closed, timed out, sent an overlong reply) is
  // reported and closes the connection, since a late reply would otherwise
  // be taken as the answer to the next request; `reply` is then empty.
  // `debug` traces the exchange on standard output.
  bool exchange(const std::string& request, std::string& reply, bool debug);

  // How long the server may take to accept the connection or to finish a
  // reply line, and how long a reply line may be.
  int timeoutms = 30000;
  std::size_t replylimit = 1 << 22;

  bool inited = false;  // a connection was made and has not failed since
  int socket = -1;

 private:
  const char* server_;
  std::size_t piece_;
  std::string host_;
  int port_ = 0;
};
