// transfer/net/MorphologyClient.cpp
#include "transfer/net/MorphologyClient.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "transfer/net/NetLines.h"

namespace {

// A request must stay one line: a line feed inside it would make the server
// answer twice and every later reply belong to the wrong request.
std::string oneLine(std::string text) {
  // Line feeds and carriage returns become blanks, so "a\r\nb" goes out as "a  b" and exchange
  // adds the only line end.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

bool MorphologyClient::connect(const std::string& host, int port) {
  // Closing any earlier connection first keeps a second connect from leaking the old descriptor.
  disconnect();
  host_ = host;
  port_ = port;
  std::string error;
  const int fd = NetLines::connectTo(host, port, timeoutms, error);
  if (fd < 0) {
    std::cerr << error << std::endl;
    return false;
  }
  // timeoutms bounds the connection attempt and every later send and receive on the socket, so a
  // silent server cannot stall an exchange beyond it.
  NetLines::setReceiveTimeout(fd, timeoutms);
  NetLines::setSendTimeout(fd, timeoutms);
  socket = fd;
  inited = true;
  return true;
}

void MorphologyClient::disconnect() {
  if (inited && socket >= 0) close(socket);
  inited = false;
  socket = -1;
}

bool MorphologyClient::reopen() {
  if (!connected()) return true;
  // A plain close: the connection itself stays open in the owner.
  close(socket);
  socket = -1;
  inited = false;
  // connect takes its host by reference and assigns host_ from it, so a copy is passed.
  const std::string host = host_;
  return connect(host, port_);
}

bool MorphologyClient::exchange(const std::string& request, std::string& reply, bool debug) {
  reply.clear();
  if (!connected()) return false;
  const std::string text = oneLine(request);
  if (debug) std::cout << "Sending \"" << text << "\"" << std::endl;
  std::string error;
  bool ok = NetLines::sendAll(socket, text + "\n", error);
  if (ok) {
    std::string line;
    std::string rest;
    const NetLines::ReadEnd end = NetLines::readLine(socket, piece_, replylimit, rest, line, error);
    ok = end == NetLines::ReadEnd::Line;
    if (ok) {
      if (debug) std::cout << "Found newline.  Should be done now" << std::endl;
      // Text after the line feed is not kept for the next exchange but joined to this reply: line
      // "a" with rest "b" gives "a\nb"; with no rest it gives "a\n".
      reply = rest.empty() ? line + "\n" : line + "\n" + rest;
      if (debug) std::cout << "Received " << reply << std::endl;
    } else {
      error = NetLines::describe(end, replylimit, timeoutms, error);
    }
  }
  if (!ok) {
    std::cerr << server_ << " server " << error << "; request \"" << text
              << "\" gets no answer and the connection is closed" << std::endl;
    disconnect();
    reply.clear();
  }
  return ok;
}
