// transfer/lattice/decoder.cpp
// Lattice decoding: choosing, for one sentence, the sequence of arcs that
// covers it from its first to its last word with the best language-model
// and rule score, from beams filled by the transfer or read from a lattice
// file.
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/lattice/latticeLines.h"
#include "transfer/support/OutputFiles.h"
#include "transfer/support/ProcessorClock.h"

namespace {

// Hypotheses ending at one position, best first.
struct HypothesisBeam {
  // Parallel to arcs: scores[i] is the score of hypothesis arcs[i].
  std::vector<double> scores;
  std::vector<std::string> arcs;  // arc numbers joined by ":"
};

// Reads each run of digits as one number and ignores other characters; empty parts are skipped, so
// "3:12:7" gives 3, 12, 7 and "3::4" gives 3, 4.
std::vector<std::size_t> arcNumbers(const std::string& hypothesis) {
  std::vector<std::size_t> numbers;
  std::size_t value = 0;
  bool digits = false;
  for (char c : hypothesis) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      value = value * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
    } else if (c == ':') {
      if (digits) numbers.push_back(value);
      value = 0;
      digits = false;
    }
  }
  if (digits) numbers.push_back(value);
  return numbers;
}

// The target words of a hypothesis: its arcs' translations joined by
// blanks. Numbers that name no arc are passed over.
std::string hypothesisText(const TransferEngine& e, const std::vector<std::size_t>& numbers) {
  std::string text;
  for (std::size_t n : numbers) {
    if (n >= e.LatticeArcs.size()) continue;
    if (!text.empty()) text += ' ';
    text += e.LatticeArcs[n]->tgt;
  }
  return text;
}

// Extends the hypotheses of the beams with every arc that ends at p, into
// beam p.
void extendBeams(TransferEngine& e, std::vector<HypothesisBeam>& beams, int p) {
  const bool debug = e.enginedebug && e.attemptdebug;
  const auto end = static_cast<std::size_t>(p);
  // Positions are extended in increasing order, so beams[arc.start] is already final when arcs
  // ending at p read it; an arc starting at 0 opens a new hypothesis from an empty prefix.
  for (std::size_t j = 0; j < e.LatticeArcs.size(); ++j) {
    const LatticeArc& arc = *e.LatticeArcs[j];
    if (arc.end != p || arc.start < 0 || arc.start >= p) continue;
    const auto start = static_cast<std::size_t>(arc.start);
    const std::vector<std::string> from =
        arc.start == 0 ? std::vector<std::string>{""} : beams[start].arcs;
    for (std::size_t k = 0; k < from.size(); ++k) {
      // Example: arc 5 starts at 2 and beam 2 holds "0:3", which gives the hypothesis "0:3:5".
      const std::string hypothesis =
          arc.start == 0 ? std::to_string(j) : from[k] + ":" + std::to_string(j);
      // Each hypothesis is scored on its whole target text, not just on the new arc; scoreArcs
      // caches the model score by text.
      const double score = e.scoreArcs(hypothesis);
      if (debug)
        std::cout << "i,j,k " << p << "," << j << "," << k << " Arcs " << hypothesis << " score "
                  << score << " span " << (p - 1) << std::endl
                  << "Arcscores size before " << beams[end].scores.size() << std::endl;
      e.insertRank(score, hypothesis, beams[end].scores, beams[end].arcs);
      if (debug) std::cout << "Arcscores size after  " << beams[end].scores.size() << std::endl;
    }
  }
}

void progressMarks(const TransferEngine& e, int p) {
  if (!e.attemptdebug) return;
  // Writes a 0 at every tenth position and a dot at every other position.
  std::cout << (p % 10 == 0 ? "0" : ".") << std::flush;
}

// Moves the arcs of every beam of rangeBeams, in key order and beam order,
// to the end of LatticeArcs, and empties the beams.
void takeBeamArcs(TransferEngine& e) {
  const bool debug = e.enginedebug && e.attemptdebug;
  // rangeBeams is walked in key order, and that order fixes the arc numbers that hypotheses refer
  // to; once moved, the pointers left in the beams are empty, so the beams are cleared.
  for (auto& beam : e.rangeBeams)
    for (auto& arc : beam.second) {
      if (debug)
        std::cout << "Adding lattice arc " << e.LatticeArcs.size() << " " << arc->tgt << std::endl;
      e.LatticeArcs.push_back(std::move(arc));
    }
  e.rangeBeams.clear();
}

// The translation of the best hypothesis of a beam: each arc's translation
// and a blank; empty for an empty beam.
std::string bestTranslation(const TransferEngine& e, const HypothesisBeam& beam,
                            std::vector<std::size_t>& chosen) {
  chosen.clear();
  // arcs[0] is taken as the best hypothesis because beams are kept best first.
  if (beam.arcs.empty()) return "";
  std::string text;
  for (std::size_t n : arcNumbers(beam.arcs[0])) {
    if (n >= e.LatticeArcs.size()) continue;
    // Only numbers that name an arc are returned, so the callers can index LatticeArcs with them
    // without a check.
    chosen.push_back(n);
    text += e.LatticeArcs[n]->tgt + " ";
    if (e.enginedebug && e.attemptdebug)
      std::cout << "Arc " << n << ": " << e.LatticeArcs[n]->tgt << std::endl;
  }
  return text;
}

// Blanks for "_", then single blanks.
std::string finishTranslation(std::string text) {
  for (char& c : text)
    if (c == '_') c = ' ';
  // Removes one blank from each double blank until none remain, so "a   b" becomes "a b".
  for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// 1 - unknown / total, or 0 when no word was counted (nothing is covered).
double coverage(int unknown, int total) {
  // Example: 2 unknown words out of 8 give 0.75.
  return total == 0 ? 0.0 : 1.0 - static_cast<double>(unknown) / total;
}

// The output file of a decoder with its SGML frame.
class DecoderOutput {
 public:
  DecoderOutput(const TransferEngine& e, const std::string& name) : e_(e), name_(name), out_(name) {
    // The SGML header is written only when output is SGML and the file opened; close writes the
    // matching footer.
    if (!out_.is_open() || !e_.sgmloutput) return;
    out_.stream() << "<tstset setid=\"setid\" srclang=\"" << e_.srclangname << "\" trglang=\""
                  << e_.tgtlangname << "\">\n"
                  << "<DOC docid=\"" << e_.sgmldocid << "\" sysid=\"" << e_.sgmlsysid << "\">\n";
  }
  bool is_open() const { return out_.is_open(); }
  void sentence(int number, const std::string& translation) {
    if (e_.sgmloutput)
      out_.stream() << "<seg id=" << number + 1 << "> " << translation << "</seg>\n";
    else
      out_.stream() << translation << '\n';
    out_.stream().flush();
  }
  void close() {
    if (e_.sgmloutput) out_.stream() << "</doc>\n</tstset>\n";
    // The output is written through ReplacingOutputFile and reported here only when its commit
    // fails.
    if (!out_.commit()) std::cerr << "Unable to write " << name_ << "." << std::endl;
  }

 private:
  const TransferEngine& e_;
  std::string name_;
  ReplacingOutputFile out_;
};

// Without a model the transfer in lattice mode fills no beams, so there
// would be nothing to decode.
bool modelLoaded(const TransferEngine& e, const char* command) {
  if (e.uselm) return true;
  std::cerr << command << ": no language model is loaded (load one with uselm first)" << std::endl;
  return false;
}

// A quoted text of a lattice line from position `at` (at the opening
// quote): runs to the next double quote without a backslash before it.
bool readQuoted(const std::string& line, std::size_t& at, std::string& text) {
  if (at >= line.size() || line[at] != '"') return false;
  std::size_t close = at + 1;
  while (close < line.size() && !(line[close] == '"' && line[close - 1] != '\\')) ++close;
  if (close >= line.size()) return false;
  text = line.substr(at + 1, close - at - 1);
  at = close + 1;
  return true;
}

struct LatticeLineArc {
  int start = 0;
  int last = 0;
  std::string tgt, src, trace;
};

// (start last "tgt" score "src" ["trace"])
bool readLatticeLine(const std::string& line, LatticeLineArc& arc) {
  // last is the index of the last word covered, not one past it; the score field is skipped and
  // the trace is optional.
  if (line.empty() || line[0] != '(') return false;
  const char* p = line.c_str() + 1;
  char* end = nullptr;
  const long start = std::strtol(p, &end, 10);
  if (end == p) return false;
  p = end;
  const long last = std::strtol(p, &end, 10);
  // Rejects a negative start, a last before start, and a last above one million; last later sizes
  // rangeBeams keys and decoder beams.
  if (end == p || start < 0 || last < start || last > 1000000) return false;
  std::size_t at = static_cast<std::size_t>(end - line.c_str());
  while (at < line.size() && line[at] == ' ') ++at;
  if (!readQuoted(line, at, arc.tgt)) return false;
  // The score, not used.
  while (at < line.size() && line[at] == ' ') ++at;
  while (at < line.size() && line[at] != ' ' && line[at] != '"') ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  if (!readQuoted(line, at, arc.src)) return false;
  arc.trace.clear();
  // The trace runs from the next quote to the last quote on the line, so quotes inside it are
  // kept.
  const std::size_t open = line.find('"', at);
  const std::size_t lastQuote = line.rfind('"');
  if (open != std::string::npos && lastQuote > open)
    arc.trace = line.substr(open + 1, lastQuote - open - 1);
  arc.start = static_cast<int>(start);
  arc.last = static_cast<int>(last);
  return true;
}

}  // namespace

double TransferEngine::getArcRuleScore(const std::string& trace) {
  double sum = 0;
  int ids = 0;
  // Each "(" opens a rule id that runs to the next blank; unknown ids count in the divisor but add
  // nothing. Example "(R1 (R2 x))" with R1 at 0.8 and R2 unknown gives 0.4.
  for (std::size_t at = trace.find('('); at != std::string::npos; at = trace.find('(', at)) {
    const std::size_t blank = trace.find(' ', at + 1);
    const std::string id =
        trace.substr(at + 1, blank == std::string::npos ? std::string::npos : blank - at - 1);
    ++ids;
    const auto rule = rulelookup.find(id);
    if (rule != rulelookup.end() && rule->second < rules.size())
      sum += static_cast<double>(rules[rule->second]->score);
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  // A trace with no ids at all scores 0.01.
  return ids == 0 ? 0.01 : sum / ids;
}

double TransferEngine::scoreArcs(const std::string& srcarcs) {
  const std::vector<std::size_t> numbers = arcNumbers(srcarcs);
  const std::string words = hypothesisText(*this, numbers);
  double p = 0;
  const auto cached = probCache.find(words);
  if (cached != probCache.end()) {
    p = cached->second;
  } else {
    p = stringProb(words);
    probCache.emplace(words, p);
  }
  double rules = 0;
  int counted = 0;
  for (std::size_t n : numbers)
    if (n < LatticeArcs.size()) {
      rules += LatticeArcs[n]->rulescore;
      ++counted;
    }
  double lm = 0, rule = 0;
  // In the log domain the raw model score and the sum of rule scores are weighted as they are.
  if (logdomain) {
    lm = p;
    rule = rules;
  } else {
    // Maps a model score in [-10, 0] to [0, 1]: -4 gives 0.6; the rule score is the mean over the
    // arcs that exist.
    lm = (p - (-10)) / (0 - (-10));
    rule = counted == 0 ? 0 : (rules / counted - 0) / (1 - 0);
  }
  return lmWeight * lm + ruleWeight * rule;
}

std::string TransferEngine::decodeFast() {
  const bool debug = enginedebug && attemptdebug;
  probCache.clear();
  // Arc numbers are valid only during this call: LatticeArcs is rebuilt from rangeBeams here and
  // emptied before the call returns.
  LatticeArcs.clear();
  takeBeamArcs(*this);
  int maxend = 0;
  for (const auto& arc : LatticeArcs) maxend = std::max(maxend, arc->end);
  if (debug)
    std::cout << "Total Lattice Arcs " << LatticeArcs.size() << " " << LatticeArcs.size()
              << std::endl;

  // One beam per end position from 0 to the highest arc end; beam 0 stays empty because arcs at 0
  // start hypotheses directly.
  std::vector<HypothesisBeam> beams(static_cast<std::size_t>(maxend) + 1);
  if (attemptdebug) std::cout << "0" << std::flush;
  for (int p = 1; p <= maxend; ++p) {
    progressMarks(*this, p);
    extendBeams(*this, beams, p);
  }
  if (attemptdebug) std::cout << std::endl;

  const HypothesisBeam& last = beams[static_cast<std::size_t>(maxend)];
  if (debug) std::cout << "Beam Size " << last.arcs.size() << std::endl;
  std::vector<std::size_t> chosen;
  // The translation is empty when no hypothesis reaches the highest end position.
  std::string translation = LatticeArcs.empty() ? "" : bestTranslation(*this, last, chosen);

  int words = 0, lex = 0, grammar = 0, compounds = 0, unknown = 0;
  for (std::size_t n : chosen) {
    const LatticeArc& a = *LatticeArcs[n];
    words += a.wordcount;
    lex += a.lexcount;
    grammar += a.grammarcount;
    compounds += a.compoundcount;
    unknown += a.unkcount;
  }
  // These totals add up across sentences until a decoder that resets them starts.
  fromtotal += words;
  fromlexicon += lex;
  fromgrammar += grammar;
  fromcompounds += compounds;
  fromunknown += unknown;
  if (attemptdebug)
    std::cerr << "\nSent TOT " << words << " LEX " << lex << " GRA " << grammar << " UNK "
              << unknown << " COMP " << compounds << " COV " << coverage(unknown, words)
              << std::endl;
  if (includesource) {
    translation += "\n";
    // With includesource, each chosen arc adds a line with its source text and trace.
    for (std::size_t n : chosen)
      translation += "<" + LatticeArcs[n]->src + ": " + LatticeArcs[n]->trace + "> \n";
    translation += "\n";
  }
  LatticeArcs.clear();
  probCache.clear();
  return finishTranslation(translation);
}

namespace {

// The shared frame of the two decoders that translate a source file.
template <typename PerSentence>
void decodeSourceFile(TransferEngine& e, const std::string& inFile, const std::string& outFile,
                      int sentindex, unsigned defaultBeam, bool resetCounts,
                      PerSentence perSentence) {
  // Lattice mode makes the transfer fill rangeBeams instead of returning a single translation; the
  // mode and the beam width are set back at the end.
  e.transtype = TransferEngine::LATTICE;
  e.findalltrans = true;
  e.minimaldebug = false;
  e.latticedups = true;
  const unsigned savedBeam = e.latticebeam;
  // A beam width of 0 means the caller's default: 10 for smtfile and 30 for smtcontext.
  if (e.latticebeam == 0) e.latticebeam = defaultBeam;
  if (resetCounts) {
    e.unknowns.clear();
    e.fromtotal = e.fromgrammar = e.fromlexicon = e.fromunknown = e.frommorph = e.fromcompounds = 0;
  }
  const std::clock_t started = startClock(e.tracktime);
  std::ifstream in(inFile);
  if (!in) {
    std::cerr << "Unable to open " << inFile << "." << std::endl;
    return;
  }
  DecoderOutput out(e, outFile);
  if (!out.is_open()) {
    std::cerr << "Unable to open " << outFile << "." << std::endl;
    return;
  }
  int sentence = 0;
  long arcs = 0;
  for (std::string line; std::getline(in, line);) {
    e.chunkset.clear();
    if (!isLatticeSentenceLine(line)) continue;
    // With sentindex -1 every sentence is decoded; otherwise only that one, but every sentence
    // line still counts toward the numbers.
    if (sentindex != -1 && sentindex != sentence) {
      ++sentence;
      continue;
    }
    if (e.attemptdebug) std::cout << "\n*** " << sentence << " ***" << std::endl;
    e.parse(line);
    std::cerr << sentence << ":" << e.src_sentence_length << " " << std::flush;
    // perSentence returns the sentence's translation and adds the arcs it produced to the running
    // count.
    out.sentence(sentence, perSentence(sentence, arcs));
    // Clears the per-sentence state so that arcs and cached scores do not carry over to the next
    // sentence.
    e.rangeBeams.clear();
    e.LatticeArcs.clear();
    e.probCache.clear();
    e.clear();
    ++sentence;
  }
  std::cerr << std::endl;
  out.close();
  double seconds = 0;
  if (e.tracktime && elapsedSeconds(started, seconds))
    std::cout << "\nSMT Translation production took " << static_cast<long>(seconds)
              << " seconds and produced " << arcs << " arcs" << std::endl;
  e.transtype = TransferEngine::SENTENCE;
  e.latticebeam = savedBeam;
}

}  // namespace

void TransferEngine::decodeSMTFileFull(const std::string& inFile, const std::string& outFile,
                                       int sentindex) {
  if (!modelLoaded(*this, "smtfile")) return;
  decodeSourceFile(*this, inFile, outFile, sentindex, 10, true, [this](int sentence, long& arcs) {
    // The chart transfer fills rangeBeams for the whole sentence first; decodeFast then decodes
    // the complete lattice.
    arcs += translateChartForLattice(*this, sentence);
    return decodeFast();
  });
  std::cerr << "\nTOT " << fromtotal << " LEX " << fromlexicon << " GRA " << fromgrammar << " COMP "
            << fromcompounds << " UNK " << fromunknown << " COV "
            << coverage(fromunknown, fromtotal) << std::endl;
}

void TransferEngine::decodeSMTFileIntegrated(const std::string& inFile, const std::string& outFile,
                                             int sentindex) {
  if (!modelLoaded(*this, "smtcontext")) return;
  decodeSourceFile(*this, inFile, outFile, sentindex, 30, false, [this](int, long& arcs) {
    const int length = std::max(src_sentence_length, 0);
    // contexts[p] holds the target texts of the hypotheses ending at p; the sentence start gets
    // "<S>" so that constituents at 0 have a context.
    std::vector<std::vector<std::string>> contexts(static_cast<std::size_t>(length) + 1);
    contexts[0] = {"<S>"};
    std::vector<HypothesisBeam> beams(static_cast<std::size_t>(length) + 1);
    probCache.clear();
    LatticeArcs.clear();
    for (auto& c : constituents) c->length = static_cast<unsigned>(c->end - c->start);
    std::vector<std::string> translations;
    if (attemptdebug) std::cout << "0" << std::flush;
    for (int p = 1; p <= length; ++p) {
      progressMarks(*this, p);
      const std::size_t count = constituents.size();
      for (std::size_t i = 0; i < count; ++i) {
        const Constituent& c = *constituents[i];
        if (c.end != p || c.start < 0) continue;
        if (lengthlimit != 0 ? c.length > lengthlimit : uselimits && c.length > 8) continue;
        if (c.type.compare(0, 4, "LIT-") == 0) continue;
        // Each constituent is transferred with the texts of the hypotheses that end where it
        // starts.
        std::vector<std::string> context = contexts[static_cast<std::size_t>(c.start)];
        arcs += transferContext(static_cast<int>(i), translations, context);
      }
      // New arcs get numbers after those of earlier positions, so hypotheses already in the beams
      // keep valid arc numbers.
      takeBeamArcs(*this);
      extendBeams(*this, beams, p);
      const HypothesisBeam& beam = beams[static_cast<std::size_t>(p)];
      // These texts become the context for constituents that start at p.
      for (const std::string& h : beam.arcs)
        contexts[static_cast<std::size_t>(p)].push_back(hypothesisText(*this, arcNumbers(h)));
    }
    if (attemptdebug) std::cout << std::endl;
    std::vector<std::size_t> chosen;
    const std::string translation =
        bestTranslation(*this, beams[static_cast<std::size_t>(length)], chosen);
    LatticeArcs.clear();
    probCache.clear();
    return translation;
  });
}

void TransferEngine::decodeLattice(const std::string& latticeFile, const std::string& outFile) {
  const unsigned savedBeam = latticebeam;
  if (latticebeam == 0) latticebeam = 30;
  minimaldebug = false;
  const std::clock_t started = startClock(tracktime);
  std::ifstream in(latticeFile);
  if (!in) {
    std::cerr << "Unable to open " << latticeFile << "." << std::endl;
    return;
  }
  DecoderOutput out(*this, outFile);
  if (!out.is_open()) {
    std::cerr << "Unable to open " << outFile << "." << std::endl;
    return;
  }
  int sentence = 0;
  int length = 0;
  long lineNumber = 0;
  // Where the open sentence block began; 0 outside a block. Each sentence
  // is decoded from the arcs of its own block alone: arcs outside a block,
  // and those of a block that never ends, are dropped with a message.
  long blockLine = 0;
  const auto dropUnclosedBlock = [&]() {
    if (blockLine == 0) return;
    std::cerr << "decode: " << latticeFile << ", line " << blockLine
              << ": sentence block not closed, its arcs dropped" << std::endl;
    rangeBeams.clear();
  };
  LatticeLineArc read;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line == "(") {
      dropUnclosedBlock();
      rangeBeams.clear();
      blockLine = lineNumber;
      length = 0;
      continue;
    }
    // Decodes the arcs collected since the matching "(" and writes them as one sentence.
    if (line == ")") {
      std::cout << sentence << ":" << length << "\t" << std::flush;
      out.sentence(sentence, decodeFast());
      rangeBeams.clear();
      blockLine = 0;
      ++sentence;
      continue;
    }
    if (!readLatticeLine(line, read)) {
      std::cerr << "decode: " << latticeFile << ", line " << lineNumber
                << ": not a lattice arc, ignored" << std::endl;
      continue;
    }
    if (blockLine == 0) {
      std::cerr << "decode: " << latticeFile << ", line " << lineNumber
                << ": arc outside a sentence block, ignored" << std::endl;
      continue;
    }
    // The file gives the last word covered, the arcs need one past it: (2 4 ...) becomes an arc
    // from 2 to 5.
    const int end = read.last + 1;
    length = std::max(length, end);
    // Arcs whose source starts with LIT- still extend the sentence length but add no arc.
    if (read.src.compare(0, 4, "LIT-") == 0) continue;
    const std::string tgt = applyCasePolicy(read.tgt, 1);
    const double s = stringProb(tgt);
    auto& beam = rangeBeams[std::to_string(read.start) + " " + std::to_string(end)];
    std::size_t pos = 0;
    while (pos < beam.size() && pos < latticebeam && !(beam[pos]->score < s)) ++pos;
    if (pos < latticebeam) {
      auto arc = std::make_unique<LatticeArc>();
      arc->start = read.start;
      arc->end = end;
      arc->score = arc->probscore = s;
      arc->rulescore = getArcRuleScore(read.trace);
      arc->src = read.src;
      arc->tgt = tgt;
      arc->trace = read.trace;
      beam.insert(beam.begin() + static_cast<std::ptrdiff_t>(pos), std::move(arc));
      if (beam.size() > latticebeam) beam.pop_back();
    }
  }
  // A block still open at the end of the file is reported and its arcs are dropped.
  dropUnclosedBlock();
  rangeBeams.clear();
  std::cerr << std::endl;
  out.close();
  double seconds = 0;
  if (tracktime && elapsedSeconds(started, seconds))
    std::cout << "\nSMT Translation production took " << static_cast<long>(seconds) << " seconds"
              << std::endl;
  latticebeam = savedBeam;
}
