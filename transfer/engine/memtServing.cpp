// transfer/engine/memtServing.cpp
// The engine as one engine of a multi-engine system: the server answers
// each request of quoted words with the lattice of their translations.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

void TransferEngine::startMEMTServer(int serverport) {
  minimaldebug = false;
  std::cout << "Running Transfer MEMT server on port " << serverport << "... " << std::endl;
  const int listener = memt.openListener(serverport);
  if (listener < 0) {
    std::cout.flush();
    std::exit(1);
  }
  memt.run(listener);
}

int TransferEngine::openMEMTListener(int serverport) { return memt.openListener(serverport); }

void TransferEngine::runMEMTServer(int listener) { memt.run(listener); }

int TransferEngine::serveMEMTConnection(int connection) { return memt.serve(connection); }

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

  // The server stops a request whose budget is spent or whose client has
  // gone; it is asked between the transfer calls, each of which is small.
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
  for (std::size_t i = 0; i < constituents.size() && memt.proceed(); ++i) {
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
