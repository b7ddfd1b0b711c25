// refinement/Refiner.cpp
#include "refinement/Refiner.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bridge/DavuEngine.h"
#include "corrections/CICollection.h"
#include "refinement/RefinementLoop.h"
#include "refinement/RefinementMonitor.h"
#include "refinement/RuleFileNames.h"

namespace {

// Runs the refinement program in order: Run prints a build banner, interprets the command line
// into the debug level and file names, refuses rule paths containing blanks, and sets up a
// RefinementMonitor unless REFINE_CHECK is "off". It then reads the grammar and lexicon into RC,
// writes numbered copies, gathers the corrections and runs the refinement loop with the monitor
// attached. WriteRuleFile writes each file through a ".part" file that is then renamed over the
// target. With a monitor, it hands over the exact text written and every rule's span, so the
// monitor sees each version.
const char* const kStars = "***************************************************************";

bool HasBlank(const std::string& path) {
  return std::any_of(path.begin(), path.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

Refiner::Refiner() = default;
Refiner::~Refiner() = default;

bool Refiner::InterpretCommandLine(int argc, char** argv) {
  const char* lex = nullptr;
  const char* gram = nullptr;
  const char* init = nullptr;
  m_Params.AddParamDef("DebugLevel", 'd', &DebugLevel, 2,
                       "Debug level: 0 = no, 1 = minimal, 2 = full debugging output", true, "n",
                       -1);
  m_Params.AddParamDef("LexFileName", 'l', &lex, kDefaultLexFileName,
                       "name of parameter file with lexicon", true, "s", -1);
  m_Params.AddParamDef("GramFileName", 'g', &gram, kDefaultGramFileName,
                       "name of file with grammar", true, "s", -1);
  m_Params.AddParamDef("InitFileName", 'i', &init, kDefaultInitFileName,
                       "name of the engine initialisation file", true, "s", -1);
  // The library fills lex, gram and init, using the defaults when an option is absent; a pointer
  // left null becomes an empty name, because building a std::string from null is undefined.
  const bool ok = m_Params.Interpret(argv, argc) != 0;
  sLexFileName = lex ? lex : "";
  sGramFileName = gram ? gram : "";
  sInitFileName = init ? init : "";
  return ok;
}

void Refiner::PrintBanner(std::ostream& out) const {
  out << "Compiled on " << __DATE__ << " " << __TIME__ << " with GNU C++ " << __VERSION__
      << " in debug mode\n";
}

void Refiner::PrintParameters(std::ostream& out) const {
  out << kStars << "\n"
      << "Parameters are:\n"
      << "Debug Level     = " << DebugLevel << "\n"
      << "Lexicon File    = " << sLexFileName << "\n"
      << "Grammar File    = " << sGramFileName << "\n"
      << kStars << "\n"
      << kStars << "\n";
}

int Refiner::Run(int argc, char** argv) {
  PrintBanner(std::cout);
  if (!InterpretCommandLine(argc, argv)) {
    std::cerr << "\n\n ... exiting, the paramaters given could not be interpreted!!\n";
    // The exit statuses are -1 for a command line that cannot be interpreted, 1 for a bad path or
    // an unwritten rule file, and 0 otherwise.
    return -1;
  }
  PrintParameters(std::cout);
  std::cout.flush();
  if (!CheckRuleFilePaths()) return 1;
  // Only the exact value "off" turns the check off; an unset variable, "OFF" or "no" all set up a
  // monitor.
  const char* check = std::getenv("REFINE_CHECK");
  if (check == nullptr || std::string(check) != "off")
    pMonitor = std::make_unique<RefinementMonitor>(ReportFileNameBeside(sLexFileName));
  if (!RunRuleFilePhase()) return 1;
  GatherCorrections();
  RunRefinementLoop();
  std::cout.flush();
  return 0;
}

bool Refiner::CheckRuleFilePaths() const {
  bool ok = true;
  // Every offending path is reported, grammar first, instead of stopping at the first one.
  for (const std::string* path : {&sGramFileName, &sLexFileName}) {
    if (!HasBlank(*path)) continue;
    std::cerr << "Cannot use rule file \"" << *path
              << "\": the engine cannot load a file whose path contains a blank\n";
    ok = false;
  }
  return ok;
}

void Refiner::RunRefinementLoop() {
  // Without an engine or a collection from the gathering, the loop is skipped without a message.
  if (!pDavu || !pC) return;
  RefinementLoop loop(*this, *pDavu);
  if (pMonitor) {
    // The log names go to the monitor before Run, so they are in place when the loop reports
    // corrections.
    pMonitor->SetLogFileNames(vLogFileNames);
    loop.SetMonitor(pMonitor.get());
  }
  loop.Run(*pC);
}

void Refiner::PrintWordVector(const std::vector<Word>& wrds) const {
  for (const Word& w : wrds) std::cout << w.value << " ";
}

void Refiner::PrintAlignments(const std::vector<Word>& wrds) const {
  std::cout << "(";
  bool first = true;
  // k + 1 makes word positions 1-based, while alignment values print as stored; words without
  // alignments add nothing, so an empty vector prints "()".
  for (size_t k = 0; k < wrds.size(); ++k) {
    for (int a : wrds[k].Calignments) {
      if (!first) std::cout << ",";
      first = false;
      std::cout << "(" << k + 1 << "," << a << ")";
    }
  }
  std::cout << ")";
}

bool Refiner::RunRuleFilePhase() {
  // The given names are saved before sLexFileName and sGramFileName are replaced by the numbered
  // copies' names.
  sGivenLexFileName = sLexFileName;
  sGivenGramFileName = sGramFileName;
  FileVersionCounter = 0;
  std::cout << "Creating Rule Collection to store G and L...\n";
  std::cout << "Adding Gra to Rule Collection\n";
  RC.AddFromFile(sGivenGramFileName);
  std::cout << "Adding Lex to Rule Collection\n";
  RC.AddFromFile(sGivenLexFileName);
  std::cout << "done!\n";
  RC.AssignIDsToNonIDRules();

  sLexFileName = NumberedRuleFileName(sGivenLexFileName);
  // The lexicon is written first; if it fails, the grammar copy is never written.
  if (!WriteRuleFile(sLexFileName, true)) return false;
  sGramFileName = NumberedRuleFileName(sGivenGramFileName);
  return WriteRuleFile(sGramFileName, false);
}

bool Refiner::WriteRuleFile(const std::string& fileName, bool lexicon) const {
  const std::string part = fileName + ".part";
  // errno is cleared so that a failure which sets no error prints "write error" rather than an
  // older code.
  errno = 0;
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  // With a monitor, the text is made in memory first and kept, with the
  // place of every rule in it; the bytes written are the same.
  std::string text;
  std::vector<KalRuleCollection::RuleSpan> spans;
  if (file) {
    // With a monitor, the rules are rendered into a string so that the same bytes can be both
    // written and kept.
    if (pMonitor) {
      std::ostringstream os;
      if (lexicon)
        RC.OutputLexicon(os, spans);
      else
        RC.OutputGrammar(os, spans);
      text = os.str();
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else if (lexicon) {
      RC.OutputLexicon(file);
    } else {
      RC.OutputGrammar(file);
    }
    file.close();
  }
  // The stream state after close covers failures to open, write and close alike.
  bool written = static_cast<bool>(file);
  // The target is replaced only once the whole text is on disk; on any failure the ".part" file is
  // removed and the old target stays as it was.
  if (written && std::rename(part.c_str(), fileName.c_str()) != 0) written = false;
  if (!written) {
    const int error = errno;
    std::remove(part.c_str());
    // Standard output is flushed so the error follows the transcript written so far.
    std::cout.flush();
    std::cerr << "Cannot write rule file \"" << fileName
              << "\": " << (error != 0 ? std::strerror(error) : "write error") << "\n";
    return false;
  }
  // The monitor hears of a file only after the rename has succeeded; text is moved in, so it is
  // left empty here.
  if (pMonitor) pMonitor->RuleFileWritten(fileName, lexicon, std::move(text), spans);
  return true;
}
