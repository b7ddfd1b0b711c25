// transfer/lattice/lattices.cpp
// Lattice production: every piece of every sentence of a text file
// translated and written as arcs, for the statistical decoder (with or
// without the language-model beams) and as chunk lattices for multi-engine
// combination.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/lattice/latticeLines.h"
#include "transfer/support/OutputFiles.h"
#include "transfer/support/ProcessorClock.h"

namespace {

// An output stream into a gzip child process (see GzipOutputFile): the
// compressed file takes its name's place when finish() succeeds.
class GzipStreamBuf : public std::streambuf {
 public:
  explicit GzipStreamBuf(std::string target) : file_(std::move(target)) {}
  bool is_open() const { return file_.is_open(); }
  bool finish() { return file_.finish(); }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return file_.write(std::string(1, c)) ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return file_.write(std::string(s, static_cast<std::size_t>(n))) ? n : 0;
  }

 private:
  GzipOutputFile file_;
};

class GzipStream : public std::ostream {
 public:
  explicit GzipStream(std::string target) : std::ostream(nullptr), buf_(std::move(target)) {
    rdbuf(&buf_);
    if (!buf_.is_open()) setstate(std::ios::badbit);
  }
  bool finish() { return buf_.finish(); }

 private:
  GzipStreamBuf buf_;
};

std::vector<std::string> splitAtSeparators(const std::string& line) {
  static const char* const kSeparators = " \t\r\n";
  std::vector<std::string> words;
  std::size_t from = line.find_first_not_of(kSeparators);
  while (from != std::string::npos) {
    const std::size_t to = line.find_first_of(kSeparators, from);
    words.push_back(line.substr(from, to == std::string::npos ? to : to - from));
    from = to == std::string::npos ? to : line.find_first_not_of(kSeparators, to);
  }
  return words;
}

// The source words of a chunk's span (its text begins with the first and the
// last word position), joined by blanks. Positions outside the sentence are
// left out; a chunk without a readable span gives no words.
std::string chunkSourceWords(const std::string& chunk, const std::vector<std::string>& words,
                             bool escape) {
  std::istringstream in(chunk);
  long first = 0, last = 0;
  if (!(in >> first >> last)) return "";
  std::string out;
  for (long p = first < 0 ? 0 : first; p <= last && p < static_cast<long>(words.size()); ++p) {
    if (!out.empty()) out += ' ';
    out += escape ? escapeQuotes(words[static_cast<std::size_t>(p)])
                  : words[static_cast<std::size_t>(p)];
  }
  return out;
}

void writeChunkBlock(std::ostream& out, const std::vector<std::string>& chunks,
                     const std::vector<std::string>& words, bool full) {
  if (chunks.empty()) {
    out << "( )\n";
    return;
  }
  out << "(\n";
  for (const std::string& chunk : chunks) {
    if (full)
      out << "(" << chunk << " \"" << chunkSourceWords(chunk, words, true) << "\")\n";
    else
      out << "(" << chunk << " 0.5 \"" << chunkSourceWords(chunk, words, false) << "\")\n";
  }
  out << ")\n";
}

}  // namespace

bool isLatticeSentenceLine(const std::string& line) { return !line.empty() && line[0] != ';'; }

int translateChartForLattice(TransferEngine& e, int sentence) {
  for (auto& c : e.constituents) c->length = static_cast<unsigned>(c->end - c->start);
  int arcs = 0;
  std::vector<std::string> translations;
  // Constituents added while translating are not visited.
  const std::size_t count = e.constituents.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Constituent& c = *e.constituents[i];
    if (c.end > e.src_sentence_length) continue;
    if (e.lengthlimit != 0 ? c.length > e.lengthlimit : e.uselimits && c.length > 8) continue;
    if (c.type.compare(0, 4, "LIT-") == 0) continue;
    if (e.attemptdebug)
      std::cout << "\n\n"
                << sentence << ": Constituent (" << e.constituents.size() << ") " << i
                << ", Length: " << c.length << " (" << c.start << "-" << c.end
                << "), Type: " << c.type << std::endl;
    const int n = e.transfer(static_cast<int>(i), translations);
    arcs += n;
    if (e.attemptdebug) std::cout << "Translations: " << n << std::endl;
  }
  return arcs;
}

std::string beamArcLine(const LatticeArc& a) {
  std::ostringstream os;
  os << "(" << a.start << " " << (a.end - 1) << " \"" << a.tgt << "\" " << a.score << " \"" << a.src
     << "\" \"" << a.trace << "\")\n";
  return os.str();
}

void TransferEngine::produceSMTFileFull(const std::string& inFile, const std::string& outFile,
                                        int sentindex) {
  transtype = LATTICE;
  findalltrans = true;
  minimaldebug = false;
  lexlimit = lexcombolimit = translimit = 128;
  parselimit = 1024;
  transferlimit = 128;
  const std::clock_t started = startClock(tracktime);

  std::ifstream in(inFile);
  if (!in) {
    std::cerr << "Unable to open " << inFile << "." << std::endl;
    return;
  }
  // The plain lattice is written in place and flushed after every sentence,
  // so that a long run can be followed and a cut-short file is usable. The
  // compressed one appears under its name once the compressor has finished.
  GzipStream* compressed = nullptr;
  if (gzip) {
    auto stream = std::make_unique<GzipStream>(outFile + ".gz");
    compressed = stream.get();
    latticeout = std::move(stream);
  } else {
    latticeout = std::make_unique<std::ofstream>(outFile, std::ios::out | std::ios::trunc);
  }
  if (!*latticeout) {
    latticeout.reset();
    std::cerr << "Unable to open " << outFile << " for writing." << std::endl;
    return;
  }

  int sentence = 0;
  long arccount = 0;
  for (std::string line; std::getline(in, line);) {
    chunkset.clear();
    if (!isLatticeSentenceLine(line)) continue;
    if (sentindex != -1 && sentindex != sentence) {
      ++sentence;
      continue;
    }
    if (attemptdebug) std::cout << "\n*** " << sentence << " ***" << std::endl;
    parse(line);
    std::cerr << sentence << ":" << src_sentence_length << " " << std::flush;
    *latticeout << "(\n";
    arccount += translateChartForLattice(*this, sentence);
    if (latticebeam != 0) {
      for (const auto& beam : rangeBeams)
        for (const auto& arc : beam.second) *latticeout << beamArcLine(*arc);
      rangeBeams.clear();
    }
    *latticeout << ")\n";
    latticeout->flush();
    ++sentence;
    clear();
  }
  std::cerr << std::endl;
  const bool written = static_cast<bool>(*latticeout);
  const bool finished = compressed ? compressed->finish() : written;
  latticeout.reset();
  if (!written || !finished)
    std::cerr << "Unable to write " << outFile << (gzip ? ".gz" : "") << "." << std::endl;

  double seconds = 0;
  if (tracktime && elapsedSeconds(started, seconds))
    std::cout << "\nSMT Lattice production took " << static_cast<long>(seconds)
              << " seconds and produced " << arccount << " arcs" << std::endl;
  transtype = SENTENCE;
  lexlimit = lexcombolimit = translimit = 100000;
}

namespace {

// The common run of the two chunk lattices; `full` picks the full partial
// transfer and its line form. False when a file could not be opened.
bool produceChunkFile(TransferEngine& e, const std::string& inFile, const std::string& outFile,
                      const std::string& const_type, bool full) {
  std::ifstream in(inFile);
  if (!in) {
    std::cerr << "Unable to open " << inFile << "." << std::endl;
    return false;
  }
  ReplacingOutputFile out(outFile);
  if (!out.is_open()) {
    std::cerr << "Unable to open " << outFile << "." << std::endl;
    return false;
  }
  int sentence = 0;
  std::vector<std::string> chunks;
  for (std::string line; std::getline(in, line);) {
    if (!isLatticeSentenceLine(line)) continue;
    const std::vector<std::string> words = splitAtSeparators(line);
    if (full)
      std::cerr << sentence << " " << std::flush;
    else
      std::cerr << "\nTranslating \"" << line << "\"." << std::endl;
    e.src_sentence_length = static_cast<int>(words.size());
    chunks.clear();
    // A line of separators only has no words: its block is empty.
    if (words.empty()) {
      e.clear();
      e.topparse = -1;
    } else {
      e.parse(words);
      // The chunks come back as translations only outside lattice mode; in
      // it the transfer would send them to a lattice output instead.
      const TransferEngine::transtypes type = e.transtype;
      e.transtype = TransferEngine::SENTENCE;
      if (full)
        e.partialtransferFull(chunks);
      else
        e.partialtransfer(const_type, chunks);
      e.transtype = type;
    }
    writeChunkBlock(out.stream(), chunks, words, full);
    ++sentence;
  }
  if (full) std::cerr << std::endl;
  if (!out.commit()) std::cerr << "Unable to write " << outFile << "." << std::endl;
  return true;
}

}  // namespace

void TransferEngine::produceMEMTFile(const std::string& inFile, const std::string& outFile,
                                     const std::string& const_type) {
  findalltrans = false;
  minimaldebug = false;
  lexlimit = 2;
  translimit = 4;
  if (produceChunkFile(*this, inFile, outFile, const_type, false)) lexlimit = translimit = 100000;
}

void TransferEngine::produceMEMTFileFull(const std::string& inFile, const std::string& outFile) {
  transtype = LATTICE;
  findalltrans = true;
  minimaldebug = false;
  lexlimit = 3;
  translimit = 4;
  if (produceChunkFile(*this, inFile, outFile, "", true)) lexlimit = translimit = 100000;
}
