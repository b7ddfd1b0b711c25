// transfer/engine/morphologyServers.cpp
// The engine's use of its morphology servers: connecting the analysis and
// generation clients, and turning their replies into structures.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

std::vector<UKernel::FStruc> readReply(TransferEngine& e, const std::string& reply) {
  if (reply.compare(0, 2, "()") == 0) return {};
  return e.stringToFS(reply);
}

}  // namespace

int TransferEngine::initMorphologyClient(const std::string& server, int port) {
  if (!morph.connect(server, port)) {
    morphtype = OFF;
    return 0;
  }
  morphtype = SERVER;
  return 1;
}

int TransferEngine::initGenMorphologyClient(const std::string& server, int port) {
  return genmorph.connect(server, port) ? 1 : 0;
}

std::vector<UKernel::FStruc> TransferEngine::wordToFS(const std::string& word, bool* ok,
                                                      std::string* replytext) {
  std::string reply;
  const bool done = morph.exchange(word, reply, enginedebug && parsedebug);
  if (!done) morphtype = OFF;
  if (ok) *ok = done;
  if (replytext) *replytext = reply;
  return readReply(*this, reply);
}

std::vector<UKernel::FStruc> TransferEngine::sentToFS(const std::string& sentence, bool* ok) {
  return wordToFS(sentence, ok);
}

std::string TransferEngine::generationRequest(const std::string& lex, const std::string& pos,
                                              const UKernel::FStruc& featstruct) const {
  std::ostringstream printed;
  printed << featstruct;
  std::string text = printed.str();
  replaceAll(text, "-UNKNOWN-: ", "");
  replaceAll(text, "X0: ", "");
  replaceAll(text, "Y0: ", "");
  replaceAll(text, "\n", " ");
  replaceAll(text, "\r", " ");
  for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  const std::string l = applyCasePolicy(lex);
  const std::string p = applyCasePolicy(pos);
  // A structure prints as "(...)"; an empty print still needs its brackets
  // for the insertions to form a structure.
  if (text.empty() || text[0] != '(') text = "(" + text + ")";
  if (text.find("(LEX ") == std::string::npos) text.insert(1, "(LEX " + l + ") ");
  if (text.find("(POS ") == std::string::npos) text.insert(1, "(POS " + p + ") ");
  return text;
}

std::vector<UKernel::FStruc> TransferEngine::getGeneratedWord(const std::string& lex,
                                                              const std::string& pos,
                                                              const UKernel::FStruc& featstruct) {
  if (!genmorph.connected()) return {};
  std::string reply;
  genmorph.exchange(generationRequest(lex, pos, featstruct), reply, enginedebug && transferdebug);
  return readReply(*this, reply);
}
