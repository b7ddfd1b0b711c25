// transfer/net/NetLines.h
// Line exchanges over TCP for the morphology clients and the multi-engine
// server: connecting with a time limit, sending whole texts without the
// process being killed by a closed peer, and reading one line with limits on
// its length and on the time the peer may take.
#pragma once

#include <string>

namespace NetLines {

// Connects to the first IPv4 address of `host` at `port`, giving up after
// `timeoutms`. Returns the connected socket, or -1 with `error` set to the
// step that failed and the system's reason ("connect: Connection refused").
int connectTo(const std::string& host, int port, int timeoutms, std::string& error);

// Sends all of `text`; false with `error` set when the peer is gone or the
// connection fails. Never raises SIGPIPE.
bool sendAll(int fd, const std::string& text, std::string& error);

// Bounds every later receive on `fd` to `timeoutms` (0: no limit).
void setReceiveTimeout(int fd, int timeoutms);
// Bounds every later send on `fd` the same way: a peer that does not read
// makes a send fail once the limit passes.
void setSendTimeout(int fd, int timeoutms);

enum class ReadEnd {
  Line,     // a line feed arrived
  Closed,   // the peer closed the connection first
  TooLong,  // more than the limit arrived without a line feed
  TimedOut,
  Failed,  // a receive error
};

// Reads from `fd` in pieces of at most `piece` bytes until a line feed.
// Text after the line is kept in `pending` for the next call (for a peer
// that sends several lines at once). `line` gets the text received, without
// the line feed when one arrived.
ReadEnd readLine(int fd, std::size_t piece, std::size_t limit, std::string& pending,
                 std::string& line, std::string& error);

// A message for a read that ended without a line: "closed the connection",
// "sent more than N bytes without a line end", ...
std::string describe(ReadEnd end, std::size_t limit, int timeoutms, const std::string& error);

}  // namespace NetLines
