// transfer/engine/morphologyServers.cpp
// The engine's use of its morphology servers: connecting the analysis and
// generation clients, and turning their replies into structures.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/morphologyText.h"
#include "transfer/fstext/FSText.h"

namespace morphology {

std::size_t cutStructures(std::string& text, std::size_t limit) {
  std::size_t count = 0;
  std::size_t depth = 0;
  std::size_t cut = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A quoted word: a backslash takes the next character.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == ';') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '#' && i + 1 < text.size() && text[i + 1] == '|') {
      i = text.find("|#", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '(') {
      if (depth++ == 0 && count == limit) {
        text.erase(cut);
        text += '\n';
        return limit + 1;
      }
    } else if (c == ')' && depth > 0) {
      if (--depth == 0 && ++count == limit) cut = i + 1;
    }
  }
  return count;
}

std::vector<UKernel::FStruc> readReplyText(const TransferEngine& e, const std::string& text) {
  if (text.empty() || text[0] == '\n' || text.compare(0, 2, "()") == 0) return {};
  if (e.debug) std::cout << "Processing String to FS " << text << "\n";
  return readFSText(text, e.debug != 0,
                    [&e](const std::string& word) { return e.applyCasePolicy(word); });
}

namespace {

// The feature's name as the policy writes it first, then in either case.
template <typename Found>
bool findFeature(const TransferEngine& e, const std::string& feature, Found found) {
  const std::string names[] = {e.applyCasePolicy(feature), e.applyCasePolicy(feature, 1),
                               e.applyCasePolicy(feature, 2)};
  for (const std::string& name : names)
    if (found(UKernel::Path{UKernel::Symbol(name)})) return true;
  return false;
}

}  // namespace

bool atomOf(const TransferEngine& e, const UKernel::FStruc& fs, const std::string& feature,
            std::string& out) {
  return findFeature(e, feature, [&](const UKernel::Path& path) {
    UKernel::Symbol value;
    if (!fs.isAtomValue(path, value)) return false;
    out = value.read();
    return true;
  });
}

bool valueOf(const TransferEngine& e, const UKernel::FStruc& fs, const std::string& feature,
             UKernel::Value& out) {
  return findFeature(e, feature,
                     [&](const UKernel::Path& path) { return fs.getValue(path, out); });
}

}  // namespace morphology

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// A reply cut to its first structures: a server that sends more must not
// cost the engine its memory (each analysis becomes entries and rules).
std::vector<UKernel::FStruc> readReply(TransferEngine& e, std::string& reply,
                                       const std::string& request) {
  if (morphology::cutStructures(reply, morphology::kMaxAnalyses) > morphology::kMaxAnalyses) {
    const std::string line = "Taking only the first " + std::to_string(morphology::kMaxAnalyses) +
                             " structures of the reply to \"" + request +
                             "\"; the rest is dropped\n";
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();
  }
  return morphology::readReplyText(e, reply);
}

}  // namespace

int TransferEngine::initMorphologyClient(const std::string& server, int port) {
  // What another server answered says nothing about this one.
  morphcache.clear();
  if (!morph.connect(server, port)) {
    morphtype = OFF;
    return 0;
  }
  morphtype = SERVER;
  return 1;
}

int TransferEngine::initGenMorphologyClient(const std::string& server, int port) {
  gencache.clear();
  return genmorph.connect(server, port) ? 1 : 0;
}

std::vector<UKernel::FStruc> TransferEngine::wordToFS(const std::string& word, bool* ok,
                                                      std::string* replytext) {
  std::string reply;
  const bool done = morph.exchange(word, reply, enginedebug && parsedebug);
  if (!done) morphtype = OFF;
  if (ok) *ok = done;
  std::vector<UKernel::FStruc> analyses = readReply(*this, reply, word);
  if (replytext) *replytext = reply;
  return analyses;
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
  const std::string request = generationRequest(lex, pos, featstruct);
  // Lexical transfer asks for the same forms again and again (every
  // combination, every transfer tree, every sentence): each request goes to
  // the server once. The structures are kept, not the text, so a cached
  // answer is not read again either. The replies are read under the case
  // policy, which is part of the key.
  std::string key = std::to_string(normalizecase) + ' ' + request;
  if (auto cached = gencache.find(key); cached != gencache.end()) return cached->second;
  std::string reply;
  const bool done = genmorph.exchange(request, reply, enginedebug && transferdebug);
  std::vector<UKernel::FStruc> forms = readReply(*this, reply, request);
  // A failed exchange says nothing about the request; a full cache starts
  // anew rather than grow without bound.
  if (!done) return forms;
  if (gencache.size() >= kGenCacheLimit) gencache.clear();
  gencache.emplace(std::move(key), forms);
  return forms;
}
