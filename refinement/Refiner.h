// refinement/Refiner.h
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "corrections/Word.h"
#include "param/Param.h"
#include "rules/KalRuleCollection.h"

class CICollection;
class DavuEngine;
class RefinementMonitor;

// One run of the refinement program: the command line, then the phases in
// order. The phases live in this library so that tests can drive them
// without the process entry point.
class Refiner {
 public:
  static constexpr const char* kDefaultLexFileName = "/usr0/ulbe/rur2uvo/lexicons/lexicon-test.trf";
  static constexpr const char* kDefaultGramFileName =
      "/usr0/ulbe/rur2uvo/grammars/grammar-test.trf";
  static constexpr const char* kDefaultInitFileName = "/usr0/ulbe/rur2uvo/auto-init.txt";

  Refiner();
  ~Refiner();
  Refiner(const Refiner&) = delete;
  Refiner& operator=(const Refiner&) = delete;

  // The whole run; returns the process exit status.
  int Run(int argc, char** argv);

  // Declares the parameters and interprets the command line. False when it
  // could not be interpreted (the parameter library has said why). Help
  // requests end the process inside the library.
  bool InterpretCommandLine(int argc, char** argv);

  // The rule-file phase: reads the grammar and then the lexicon into RC,
  // numbers the rules read without number, and writes the numbered lexicon
  // and grammar beside the given files (see RuleFileNames.h); afterwards
  // sLexFileName and sGramFileName name those copies. False, after a
  // message on the error stream, when a copy cannot be written.
  bool RunRuleFilePhase();

  // Correction gathering: starts the engine on the numbered copies (unless a
  // caller has put an engine in pDavu already) and loads every correction log
  // of the directories listed in "dirs.txt" into pC, each with the tree of
  // its logged translation.
  void GatherCorrections();
  // The refinement loop over pC (see RefinementLoop.h).
  void RunRefinementLoop();

  // Writes the words' texts, each followed by a blank.
  void PrintWordVector(const std::vector<Word>& wrds) const;
  // Writes the corrected alignments of the words as ((1,2),(2,1)).
  void PrintAlignments(const std::vector<Word>& wrds) const;

  // Writes the lexicon or the grammar of RC to `fileName`, whole or not at
  // all: the rules go to a file beside it that then replaces it. False,
  // after a message on the error stream, when that fails.
  bool WriteRuleFile(const std::string& fileName, bool lexicon) const;

  int DebugLevel = 2;
  std::string sLexFileName;
  std::string sGramFileName;
  std::string sInitFileName;
  // The file names as given on the command line; refined files are named
  // after them.
  std::string sGivenLexFileName;
  std::string sGivenGramFileName;
  int FileVersionCounter = 0;
  KalRuleCollection RC;
  std::unique_ptr<DavuEngine> pDavu;
  std::unique_ptr<CICollection> pC;
  // The log file of each instance of pC, as the gathering listed it.
  std::vector<std::string> vLogFileNames;
  // Follows the refinement loop: the regression check and the refinement
  // report. Run() sets one up unless REFINE_CHECK is "off"; without one
  // the run does only what its transcript says.
  std::unique_ptr<RefinementMonitor> pMonitor;

 private:
  void PrintBanner(std::ostream& out) const;
  void PrintParameters(std::ostream& out) const;
  // False, after a message, when a rule file's path cannot be handed to the
  // engine: its load commands end a file name at the first blank.
  bool CheckRuleFilePaths() const;

  CParam m_Params;
};
