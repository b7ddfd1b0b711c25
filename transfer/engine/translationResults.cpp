// transfer/engine/translationResults.cpp
// The entry points that take a sentence or a file of sentences through
// lookup, parsing and transfer: what they return, print and write, with
// partial translation where a sentence has no complete translation.
#include <cctype>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/support/OutputFiles.h"
#include "transfer/support/ProcessorClock.h"

namespace {

// The cast to unsigned char keeps std::isspace defined for bytes of 128 and above, which would be
// negative on platforms where char is signed.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Empty lines, lines of white space and lines that begin with ";" hold no
// sentence.
bool holdsSentence(const std::string& line) {
  // Only the first character is tested for ';', so a line such as " ;x" with a leading blank still
  // counts as a sentence.
  if (line.empty() || line[0] == ';') return false;
  for (char c : line)
    if (!isBlank(c)) return true;
  return false;
}

// Only the end is trimmed, so leading blanks stay in the sentence that is echoed after "sl: ".
std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}

}  // namespace

// Both outputs are cleared first, so a return of 0 always leaves them empty; otherwise the result
// is the number of translations.
int TransferEngine::translate(const std::string& sentence, std::vector<std::string>& translations,
                              std::vector<std::string>& traces) {
  translations.clear();
  traces.clear();
  // A call to parse can report success and still leave no top-level parse, which shows as a
  // negative topparse, so both are tested.
  if (parse(sentence) == 0 || topparse < 0) {
    std::cerr << "No parse found." << std::endl;
    return 0;
  }
  transfer(topparse, translations, traces);
  if (translations.empty()) {
    if (minimaldebug) std::cout << "No translations found: " << std::endl;
    return 0;
  }
  if (transferdebug)
    for (std::size_t i = 0; i < translations.size(); ++i)
      std::cout << i << ":\t" << translations[i] << '\n';
  std::cout.flush();
  return static_cast<int>(translations.size());
}

// The target structures are filled by the four-argument overload and then dropped.
int TransferEngine::translate(const std::string& sentence, std::vector<std::string>& translations) {
  std::vector<std::string> target_fstructs;
  std::vector<std::vector<std::string>> target_wordfss;
  return translate(sentence, translations, target_fstructs, target_wordfss);
}

int TransferEngine::translate(const std::string& sentence, std::vector<std::string>& translations,
                              std::vector<std::string>& target_fstructs,
                              std::vector<std::vector<std::string>>& target_wordfss) {
  translations.clear();
  if (parse(sentence) == 0 || topparse < 0) return 0;
  transfer(translations, target_fstructs, target_wordfss);
  if (translations.empty()) return 0;
  if (transferdebug) {
    for (std::size_t i = 0; i < translations.size(); ++i) {
      std::cout << i << ":\t" << translations[i] << '\n';
      // The word structures are printed only for indices that have a list; the guard covers a list
      // shorter than the translations.
      if (i < target_wordfss.size())
        for (const std::string& fs : target_wordfss[i]) std::cout << fs << ' ';
      std::cout << "\n\n";
    }
    std::cout.flush();
  }
  return static_cast<int>(translations.size());
}

int TransferEngine::translatefile(const std::string& filename,
                                  std::vector<std::string>& translations) {
  transtype = SENTENCE;
  // Source-including output wins over SGML. For example, "news.txt" with sgmloutput on and
  // includesource off is written to "news.txt.sgm".
  const char* suffix = includesource ? ".out.debug" : sgmloutput ? ".sgm" : ".out";
  return translatefile(filename, filename + suffix, translations);
}

int TransferEngine::translatefile(const std::string& filename, const std::string& outputfile,
                                  std::vector<std::string>& translations) {
  unknowns.clear();
  // The unknown-word table and these origin counters start again from zero for each file, so the
  // report at the end covers this run.
  fromgrammar = fromlexicon = fromunknown = frommorph = fromcompounds = 0;
  minimaldebug = false;

  std::ifstream in(filename);
  if (!in.is_open()) {
    std::cerr << "Unable to open " << filename << "." << std::endl;
    return 0;
  }
  // Written beside the target and moved there when complete, so that an
  // interrupted run never leaves half a file in its place.
  ReplacingOutputFile outfile(outputfile);
  if (!outfile.is_open()) {
    std::cerr << "Unable to open " << outputfile << "." << std::endl;
    return 0;
  }
  std::ostream& out = outfile.stream();

  // This header is closed by the matching lines written after the loop.
  if (sgmloutput)
    out << "<tstset setid=\"setid\" srclang=\"" << srclangname << "\" trglang=\"" << tgtlangname
        << "\">\n"
        << "<DOC docid=\"" << sgmldocid << "\" sysid=\"" << sgmlsysid << "\">\n";

  // A clock that cannot be read only costs the timing.
  const std::clock_t started = startClock(tracktime);

  // A file run sets these limits each time, whatever they were before.
  lexlimit = 125;
  lexcombolimit = 125;
  parselimit = 100;
  transferlimit = 100;
  translimit = 1;

  std::vector<std::string> traces;
  // When showtrace is 1 or 4 the top rule is shown instead of a trace. With 3 translations and 2
  // traces, the third translation gets "tree: <>".
  const auto treeLine = [this, &traces](std::size_t i) {
    const std::string content = showtrace == 1 || showtrace == 4 ? toprule
                                : i < traces.size()              ? traces[i]
                                                                 : "";
    return "tree: <" + content + ">";
  };
  const auto partial = [this]() { return uselm ? bestpartiallm() : bestpartial(); };
  // The "tl: " prefix is written only when the source is written too, pairing each line with its
  // "sl: " line.
  const std::string tl = includesource ? "tl: " : "";

  // n is the count of sentence lines. It is 0-based in the "n:" header but 1-based in the progress
  // line and the seg id.
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (!holdsSentence(line)) continue;
    const std::string sentence = withoutTrailingBlanks(line);
    std::cerr << n + 1 << ": " << std::flush;
    if (includesource) {
      out << n << ":\n"
          << "sl: " << sentence << '\n';
      std::cerr << "\nTranslating \"" << sentence << "\"." << std::endl;
    }
    if (sgmloutput) out << "<seg id=" << n + 1 << "> ";

    // The top rule is cleared so that a sentence which fails to parse cannot show the previous
    // sentence's rule in its tree line.
    toprule.clear();
    if (parse(sentence) != 0 && topparse >= 0) {
      transfer(topparse, translations, traces);
      if (!translations.empty()) {
        if (uselm) sortByProb(translations, traces);
        const bool showTree = includesource && showtrace > 0;
        // With findalltrans on, every translation gets its own line. Otherwise only the first is
        // written.
        if (findalltrans) {
          for (std::size_t i = 0; i < translations.size(); ++i) {
            out << tl << translations[i] << '\n';
            if (showTree) out << treeLine(i) << '\n';
          }
        } else {
          out << tl << translations[0] << (sgmloutput ? "</seg>" : "") << '\n';
          if (showTree) out << treeLine(0) << '\n';
        }
      } else {
        // A complete parse with no complete transfer falls back to the best partial translation.
        std::cout << "NO COMPLETE TRANSFER FOUND.  Doing partial translation" << std::endl;
        const std::string best = partial();
        if (includesource) std::cout << "BEST PARTIAL TRANSLATION: \n" << best << std::endl;
        out << tl << best << (sgmloutput ? "</seg>" : "") << '\n';
        translations.clear();
        traces.clear();
      }
    } else {
      // Without a complete parse, the best partial translation is still written, so every sentence
      // line yields output.
      std::cout << "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: " << std::endl;
      const std::string best = partial();
      if (includesource) std::cout << best << std::endl;
      out << tl << best << (sgmloutput ? " </seg>" : "") << '\n';
    }
    // A blank line separates sentence blocks in source-including output.
    if (includesource) out << '\n';
    ++n;
    out.flush();
  }

  if (sgmloutput) out << "</doc>\n</tstset>\n";
  double seconds = 0;
  // elapsedSeconds reports failure when the clock cannot be read, and then the timing is not
  // printed.
  if (tracktime && elapsedSeconds(started, seconds))
    std::cout << "Parse/Transfer took " << seconds << " seconds" << std::endl;

  // The word-origin counters are kept by lattice decoding only; with none
  // counted nothing was found unknown, and the coverage is whole.
  const double coverage =
      fromtotal > 0 ? 1.0 - static_cast<double>(fromunknown) / static_cast<double>(fromtotal) : 1.0;
  // For example, a total of 200 with 10 unknown words prints a coverage of 0.95.
  std::cerr << "\nTOT " << fromtotal << " LEX " << fromlexicon << " GRA " << fromgrammar << " UNK "
            << fromunknown << " MORPH " << frommorph << " COMP " << fromcompounds << " COV "
            << coverage << std::endl;
  if (includesource) {
    std::cerr << "UNKNOWNS" << '\n';
    // A word's count starts at 0 when it is made unknown and rises by one for each of its entries
    // that unifies, so only words past one are listed.
    for (const auto& [word, count] : unknowns)
      if (count > 1) std::cerr << word << '\t' << count << '\n';
    std::cerr.flush();
    // The table is emptied so that the next file's list starts fresh.
    unknowns.clear();
  }

  // A failed commit returns 0 even when sentences were translated.
  if (!outfile.commit()) {
    std::cerr << "Unable to write " << outputfile << "." << std::endl;
    return 0;
  }
  return n;
}

// The n-best lines go to tgtfile with ".gz" added. The trace file is named after the source file.
void TransferEngine::translatefile_nbest(const std::string& srcfile, int n,
                                         const std::string& tgtfile) {
  std::ifstream in(srcfile);
  if (!in.is_open()) {
    std::cerr << "Unable to open " << srcfile << "." << std::endl;
    return;
  }
  // gzip runs without a shell; the files replace their targets only when
  // gzip has ended well.
  const std::string nbestName = tgtfile + ".gz";
  const std::string traceName = srcfile + ".ntrace" + ".gz";
  GzipOutputFile nbestOut(nbestName);
  GzipOutputFile traceOut(traceName);
  // Both files must open. The first that fails is reported, and nothing is translated.
  for (const auto* f : {&nbestOut, &traceOut})
    if (!f->is_open()) {
      std::cerr << "Unable to open " << (f == &nbestOut ? nbestName : traceName) << "."
                << std::endl;
      return;
    }

  // Results come back as text, not as lattice lines.
  const transtypes savedType = transtype;
  // The caller's translation type is saved here and restored after the loop.
  transtype = SENTENCE;
  // Each list is numbered from 0, so every sentence's block starts again at "0:".
  const auto numbered = [](GzipOutputFile& f, const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
      f.write(std::to_string(i) + ":\t" + list[i] + "\n");
  };

  std::vector<std::string> translations;
  std::vector<std::string> target_fstructs;
  std::vector<std::vector<std::string>> target_wordfss;
  std::vector<std::string> nbest;
  std::vector<std::string> nbestinfo;
  int count = 0;
  for (std::string sentence; std::getline(in, sentence);) {
    if (!holdsSentence(sentence)) continue;
    ++count;
    std::cout << count << ": Producing " << n << " translations for " << sentence << std::endl;
    translations.clear();
    if (parse(sentence) != 0 && topparse >= 0) {
      const bool savedFindall = findalltrans;
      // All translations are collected for the n-best list, whatever the caller's findalltrans
      // setting, which is restored right after.
      findalltrans = true;
      transfer(translations, target_fstructs, target_wordfss);
      findalltrans = savedFindall;
      // A negative n keeps every translation. With n of 5 and 8 translations, 5 are kept.
      if (n >= 0 && translations.size() > static_cast<std::size_t>(n))
        translations.resize(static_cast<std::size_t>(n));
    }
    // Only the partial path writes trace lines; complete translations add nothing to the trace
    // file.
    if (!translations.empty()) {
      numbered(nbestOut, translations);
    } else {
      // No complete translation, with or without a complete parse: the
      // sentence still gets its lines.
      nbestpartial(n, nbest, nbestinfo);
      numbered(nbestOut, nbest);
      numbered(traceOut, nbestinfo);
    }
  }
  transtype = savedType;

  // Both files are finished even when the first fails, and each failure is reported on its own.
  for (auto* f : {&nbestOut, &traceOut})
    if (!f->finish())
      std::cerr << "Unable to write " << (f == &nbestOut ? nbestName : traceName) << "."
                << std::endl;
}
