// refinement/CorrectionGathering.cpp
// The second phase of a run: the engine is started on the numbered rule
// files, and every correction log of the listed directories becomes one
// instance of the run's collection.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "bridge/DavuEngine.h"
#include "corrections/CICollection.h"
#include "corrections/CorrectionInstance.h"
#include "corrections/DirectoryTraverser.h"
#include "refinement/Refiner.h"

namespace {

const char kDirList[] = "dirs.txt";

}  // namespace

void Refiner::GatherCorrections() {
  if (!pDavu) {
    pDavu = std::make_unique<DavuEngine>(sInitFileName);
    pDavu->StartDavu(sGramFileName.c_str(), sLexFileName.c_str());
  }
  // In UTF-8 mode the lexicon's target words are compared as the engine
  // compares them, so that a corrected "Él" finds the entry for "él".
  if (pDavu->Utf8()) RC.SetTLCaseMapping(pDavu->UpperCasing());

  errno = 0;
  std::ifstream dirs(kDirList);
  if (!dirs) {
    const int error = errno;
    std::cout.flush();
    std::cerr << "Cannot read the list of log directories \"" << kDirList
              << "\": " << (error != 0 ? std::strerror(error) : "read error")
              << "; no corrections are gathered\n";
  }
  pC = std::make_unique<CICollection>();
  vLogFileNames.clear();

  std::string dir;
  while (dirs >> dir) {
    std::cout << "MAIN::Adding from directory : " << dir << "\n";
    std::unique_ptr<DirectoryTraverser> traverser = DirectoryTraverserFactory::createTraverser(dir);
    std::string file;
    while (traverser->getNextFile(file)) {
      std::cout << "File : " << file << "\n";
      CorrectionInstance* pCI = CorrectionInstanceFactory::createCI();
      std::string SL, TL;
      CorrectionInstance::GetSLandTLFromEmendoLogFile(file.c_str(), SL, TL);
      if (DebugLevel >= 1)
        std::cout << "MAIN::The SL and TL for the LogFile given as a param are:\n"
                  << "[" << SL << "] -- [" << TL << "]\n";
      ParseTree tree = pDavu->ExtractParseTreeFromLattice(SL, TL);
      if (DebugLevel >= 2) {
        std::cout << "\nMAIN::Printing Tree extracted from Davu engine for SL-TL pair in the "
                     "logfile:";
        std::cout.flush();
        tree.PrintTree();
        std::cout << "\n";
      }
      if (DebugLevel >= 1)
        std::cout << "\n\nMAIN::Instantiating correction instance from Emendo Log File\n";
      std::cout.flush();
      pCI->LoadEmendoLogFile(file.c_str(), &tree);
      std::cout << "MAIN::CI instantiated\nCTLS is: " << pCI->GetCTLSentence() << "\n\n";
      pC->AddCI(pCI);
      vLogFileNames.push_back(file);
      std::cout << "MAIN::Added CI to collection\n\n";
      pCI->Release();
    }
  }

  const std::string percents(64, '%');
  std::cout << percents << "\n"
            << "Finished adding all the files from the directories specified in " << kDirList
            << "\n"
            << percents << "\n";
}
