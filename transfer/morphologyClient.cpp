// transfer/morphologyClient.cpp
// The clients of the morphological analysis and generation servers: one
// request line out, one reply line of feature-structure text back.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/NetLines.h"
#include "transfer/transfer.h"

namespace {

// A request must stay one line: a line feed inside it would make the server
// answer twice and every later reply belong to the wrong request.
std::string oneLine(std::string text) {
  // Each line feed or carriage return becomes a space, so "a\nb" goes out as "a b".
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing `from` is not
  // rewritten again.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// The socket and flag are references to the engine's own members, so a failed exchange closes and
// clears the engine's connection itself; `piece` is the read size handed to readLine.
struct Exchange {
  int& socket;
  bool& connected;
  std::size_t piece;
  bool debug;
  const char* server;  // for messages
};

}  // namespace

namespace {

// One request and its reply. A failed exchange closes the connection: a
// reply that arrives late would otherwise be taken as the answer to the
// next request.
bool exchange(TransferEngine& e, Exchange x, const std::string& request, std::string& reply) {
  reply.clear();
  if (!x.connected || x.socket < 0) return false;
  const std::string text = oneLine(request);
  if (x.debug) std::cout << "Sending \"" << text << "\"" << std::endl;
  std::string error;
  bool ok = NetLines::sendAll(x.socket, text + "\n", error);
  if (ok) {
    std::string line;
    std::string rest;
    const NetLines::ReadEnd end =
        NetLines::readLine(x.socket, x.piece, e.morphreplylimit, rest, line, error);
    ok = end == NetLines::ReadEnd::Line;
    if (ok) {
      if (x.debug) std::cout << "Found newline.  Should be done now" << std::endl;
      // Bytes that readLine left in `rest` after the line feed are kept in the reply, since `rest`
      // does not outlive this call: "(a)" plus a leftover "(b)" gives "(a)\n(b)".
      reply = rest.empty() ? line + "\n" : line + "\n" + rest;
      if (x.debug) std::cout << "Received " << reply << std::endl;
    } else {
      error = NetLines::describe(end, e.morphreplylimit, e.morphtimeoutms, error);
    }
  }
  if (!ok) {
    std::cerr << x.server << " server " << error << "; request \"" << text
              << "\" gets no answer and the connection is closed" << std::endl;
    // Through the references this resets the engine's socket and flag, so every later exchange
    // returns false at once until the client is initialised again.
    close(x.socket);
    x.socket = -1;
    x.connected = false;
    reply.clear();
  }
  return ok;
}

std::vector<UKernel::FStruc> readReply(TransferEngine& e, const std::string& reply) {
  // A reply starting "()" holds no structures and gives an empty list without being parsed.
  if (reply.compare(0, 2, "()") == 0) return {};
  return e.stringToFS(reply);
}

}  // namespace

int TransferEngine::initMorphologyClient(const std::string& server, int port) {
  // A second call closes the earlier connection before connecting again.
  if (morphinited && morphsocket >= 0) close(morphsocket);
  morphinited = false;
  morphsocket = -1;
  std::string error;
  const int fd = NetLines::connectTo(server, port, morphtimeoutms, error);
  if (fd < 0) {
    std::cerr << error << std::endl;
    // A failed analysis connection switches morphology off, while the generation client below only
    // reports its failure.
    morphtype = OFF;
    return 0;
  }
  NetLines::setReceiveTimeout(fd, morphtimeoutms);
  morphsocket = fd;
  morphtype = SERVER;
  morphinited = true;
  return 1;
}

int TransferEngine::initGenMorphologyClient(const std::string& server, int port) {
  if (genmorphinited && genmorphsocket >= 0) close(genmorphsocket);
  genmorphinited = false;
  genmorphsocket = -1;
  std::string error;
  const int fd = NetLines::connectTo(server, port, morphtimeoutms, error);
  if (fd < 0) {
    std::cerr << error << std::endl;
    return 0;
  }
  NetLines::setReceiveTimeout(fd, morphtimeoutms);
  genmorphsocket = fd;
  genmorphinited = true;
  return 1;
}

std::vector<UKernel::FStruc> TransferEngine::wordToFS(const std::string& word, bool* ok,
                                                      std::string* replytext) {
  std::string reply;
  const bool done = exchange(
      *this, {morphsocket, morphinited, 999, enginedebug && parsedebug, "morphology"}, word, reply);
  // The connection is already closed by the exchange; switching morphology off as well makes later
  // lookups skip the server.
  if (!done) morphtype = OFF;
  if (ok) *ok = done;
  if (replytext) *replytext = reply;
  return readReply(*this, reply);
}

std::vector<UKernel::FStruc> TransferEngine::sentToFS(const std::string& sentence, bool* ok) {
  // A sentence goes out as one request line, exactly like a single word.
  return wordToFS(sentence, ok);
}

std::string TransferEngine::generationRequest(const std::string& lex, const std::string& pos,
                                              const UKernel::FStruc& featstruct) const {
  std::ostringstream printed;
  printed << featstruct;
  std::string text = printed.str();
  // The printed labels and line breaks are dropped, leaving one line for the request.
  replaceAll(text, "-UNKNOWN-: ", "");
  replaceAll(text, "X0: ", "");
  replaceAll(text, "Y0: ", "");
  replaceAll(text, "\n", " ");
  replaceAll(text, "\r", " ");
  // Runs of spaces shrink one character at a time, so "a   b" ends as "a b".
  for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  const std::string l = applyCasePolicy(lex);
  const std::string p = applyCasePolicy(pos);
  // A structure prints as "(...)"; an empty print still needs its brackets
  // for the insertions to form a structure.
  if (text.empty() || text[0] != '(') text = "(" + text + ")";
  // A structure that already prints a LEX or POS feature keeps its own and gets no second one.
  if (text.find("(LEX ") == std::string::npos) text.insert(1, "(LEX " + l + ") ");
  if (text.find("(POS ") == std::string::npos) text.insert(1, "(POS " + p + ") ");
  return text;
}

std::vector<UKernel::FStruc> TransferEngine::getGeneratedWord(const std::string& lex,
                                                              const std::string& pos,
                                                              const UKernel::FStruc& featstruct) {
  // Without a generation connection no request is sent and no word is generated.
  if (!genmorphinited) return {};
  std::string reply;
  exchange(*this,
           {genmorphsocket, genmorphinited, 1023, enginedebug && transferdebug, "generation"},
           generationRequest(lex, pos, featstruct), reply);
  return readReply(*this, reply);
}
