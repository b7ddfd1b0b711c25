// morph/morphServerMain.cpp
// morph-server: lttoolbox analysis or generation behind a line exchange.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "morph/LineServer.h"
#include "morph/LtProcessor.h"
#include "morph/Replies.h"
#include "morph/StreamFormat.h"
#include "morph/TagTable.h"

namespace {

// MORPH_DEFAULT_TAGS is joined to the text around it by string-literal concatenation, so it must
// expand to a string literal.
const char kUsage[] =
    "usage: morph-server analyse|generate --fst FILE [--port N] [--tags TABLE]\n"
    "                    [--host ADDRESS] [--idle-timeout SECONDS] [--spans] [--debug]\n"
    "  analyse    each request line is a word or a sentence; the reply is its\n"
    "             analyses as feature structures on one line, or ()\n"
    "  generate   each request line is a structure with LEX, POS and features;\n"
    "             the reply is ((lex FORM)), or ()\n"
    "  --fst FILE           the compiled transducer (analyser or generator)\n"
    "  --port N             the port to listen on; 0 (the default) takes a free\n"
    "                       one; the port is the first line of standard output\n"
    "  --tags TABLE         the tag table (default: " MORPH_DEFAULT_TAGS ")\n"
    "  --host ADDRESS       numeric address to listen on (default 127.0.0.1)\n"
    "  --idle-timeout S     close connections idle for S seconds (default 300,\n"
    "                       0: never)\n"
    "  --spans              give SPANSTART and SPANEND even for one-word lines\n"
    "  --debug              connections and unmapped tags on the error stream\n";

// Returns 2, which main passes on as the exit status for every argument fault; faults while
// loading or listening return 1 instead.
int usage(const std::string& message) {
  if (!message.empty()) std::cerr << "morph-server: " << message << "\n";
  std::cerr << kUsage;
  return 2;
}

// Accepts only a whole base-10 number within [low, high]: "80x" fails because end stops at 'x',
// "70000" fails the port range, and errno catches values too large for long. On failure `out`
// keeps its old value.
bool number(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// Installed below for SIGTERM and SIGINT; it only calls LineServer::stop.
void onTerm(int) { morph::LineServer::stop(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("");
  const std::string mode = argv[1];
  if (mode == "-h" || mode == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (mode != "analyse" && mode != "generate")
    return usage("the mode must be analyse or generate, not \"" + mode + "\"");
  const bool analyse = mode == "analyse";

  std::string fst;
  std::string tags = MORPH_DEFAULT_TAGS;
  bool spans = false;
  morph::LineServer::Options options;
  // Options start after the mode. The value lambda consumes the next argument by advancing i, so
  // an option with no value left ends in usage. A repeated option overwrites the earlier one.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (arg == "--fst") {
      if (!value(v)) return usage("--fst needs a file");
      fst = v;
    } else if (arg == "--tags") {
      if (!value(v)) return usage("--tags needs a file");
      tags = v;
    } else if (arg == "--host") {
      if (!value(v)) return usage("--host needs an address");
      options.host = v;
    } else if (arg == "--port") {
      if (!value(v) || !number(v, 0, 65535, options.port))
        return usage("--port needs a number from 0 to 65535");
    } else if (arg == "--idle-timeout") {
      if (!value(v) || !number(v, 0, 86400, options.idleSeconds))
        return usage("--idle-timeout needs a number of seconds from 0 to 86400");
    } else if (arg == "--spans") {
      spans = true;
    } else if (arg == "--debug") {
      options.debug = true;
    } else {
      return usage("unknown argument \"" + arg + "\"");
    }
  }
  if (fst.empty()) return usage("--fst is required");

  // With SIGPIPE ignored, writing to a connection the client has closed does not end the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction term {};
  term.sa_handler = onTerm;
  sigemptyset(&term.sa_mask);
  sigaction(SIGTERM, &term, nullptr);
  sigaction(SIGINT, &term, nullptr);

  std::string error;
  morph::TagTable table;
  // The table, then the transducer, then the socket; the port is printed only after all three
  // succeed.
  if (!table.load(tags, error)) {
    std::cerr << "morph-server: " << error << std::endl;
    return 1;
  }
  morph::LtProcessor processor;
  if (!processor.load(fst, analyse ? morph::LtProcessor::Mode::Analysis
                                   : morph::LtProcessor::Mode::Generation,
                      error)) {
    std::cerr << "morph-server: " << error << std::endl;
    return 1;
  }
  morph::LineServer server;
  if (!server.listen(options, error)) {
    std::cerr << "morph-server: " << error << std::endl;
    return 1;
  }
  std::cout << server.port() << std::endl;

  morph::Replies replies(table, spans, options.debug);
  // answer always takes the front of inflight, so the processor's outputs are matched to requests
  // purely by order: the nth output answers the nth input handed out by next.
  struct Pending {
    std::uint64_t connection;
    std::string line;
    std::vector<std::string> fallbacks;  // generation inputs not yet tried
  };
  std::deque<Pending> inflight;
  // Generation requests whose first form failed go back to the processor
  // with their other inputs before anything new is read.
  std::deque<Pending> retries;
  // Retries go before new lines. A retry sends all remaining fallbacks at once, joined by
  // newlines, and clears them. With fallbacks [a, b, c], a is tried alone first; if it gives "()",
  // then "b\nc" is sent, and a second "()" goes to the client.
  auto next = [&](std::string& input) {
    if (!retries.empty()) {
      Pending p = std::move(retries.front());
      retries.pop_front();
      input.clear();
      for (const std::string& unit : p.fallbacks) input += (input.empty() ? "" : "\n") + unit;
      p.fallbacks.clear();
      inflight.push_back(std::move(p));
      return true;
    }
    std::uint64_t connection = 0;
    std::string line;
    while (server.next(connection, line)) {
      if (options.debug) std::cerr << "morph-server: request " << line << std::endl;
      // A line that is not UTF-8 is answered "()" at once and never reaches the processor; reading
      // goes on with the next line.
      if (!morph::isUtf8(line)) {
        if (options.debug) std::cerr << "morph-server: a request that is not UTF-8" << std::endl;
        server.send(connection, "()\n");
        continue;
      }
      Pending p{connection, std::move(line), {}};
      if (analyse) {
        input = replies.analysisInput(p.line);
      } else {
        p.fallbacks = replies.generationInputs(p.line);
        // A structure that yields no generation input gets "()" without a transducer pass.
        if (p.fallbacks.empty()) {
          server.send(connection, "()\n");
          continue;
        }
        input = p.fallbacks.front();
        p.fallbacks.erase(p.fallbacks.begin());
      }
      inflight.push_back(std::move(p));
      return true;
    }
    return false;
  };
  // An output with no request in flight is dropped.
  auto answer = [&](std::string output) {
    if (inflight.empty()) return;
    Pending p = std::move(inflight.front());
    inflight.pop_front();
    std::string reply = analyse ? replies.analysisReply(p.line, output)
                                : morph::Replies::generationReply(output);
    // The request goes back to the queue instead of answering, and is sent again before any new
    // line is read.
    if (reply == "()" && !p.fallbacks.empty()) {
      retries.push_back(std::move(p));
      return;
    }
    if (options.debug) std::cerr << "morph-server: reply " << reply << std::endl;
    server.send(p.connection, reply + "\n");
  };
  // On failure every waiting request is answered "()" and both queues are emptied, so no stale
  // pairing carries over, and run starts again. An error mentioning "reloading" ends the server
  // with status 1 instead. The loop ends when run returns true.
  while (!processor.run(next, answer, error)) {
    std::cerr << "morph-server: the transducer failed: " << error << std::endl;
    for (const Pending& p : inflight) server.send(p.connection, "()\n");
    for (const Pending& p : retries) server.send(p.connection, "()\n");
    inflight.clear();
    retries.clear();
    if (error.find("reloading") != std::string::npos) return 1;
  }
  server.drain(2);
  return 0;
}
