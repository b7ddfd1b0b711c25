// bridge/DavuEngine.cpp
#include "bridge/DavuEngine.h"

#include <cctype>
#include <iostream>
#include <utility>

#include "transfer/engine/TransferEngine.h"
#include "transfer/unicode/UnicodeTools.h"

namespace {

// Rules of stars that frame the messages TLInLattice and CheckRefinedLattice print when a
// translation is found.
const std::string kStars76(76, '*');
const std::string kStars74(74, '*');

// Prints alternative i, which must be a valid index into translations; the tree text is printed
// empty when traces holds fewer entries than translations.
void PrintAlternative(size_t i, const std::vector<std::string>& translations,
                      const std::vector<std::string>& traces) {
  std::cout << "tl-" << i << ": " << translations[i] << "\n";
  std::cout << "tree-" << i << ": " << (i < traces.size() ? traces[i] : std::string()) << "\n";
}

}  // namespace

// The engine exists from construction on, so every method can use davu without a check; the
// initialisation file is only remembered here and is not run until StartDavu.
DavuEngine::DavuEngine(std::string initFileName)
    : davu(std::make_unique<TransferEngine>()), m_sInitFileName(std::move(initFileName)) {}

// The engine is cleared by command before the unique_ptr destroys it.
DavuEngine::~DavuEngine() {
  davu->processCommand("clearall");
  std::cout << "clearing all the files loaded to the transfer engine\n";
}

void DavuEngine::RunInitFile(const std::string& initFile) {
  davu->initFromFile(initFile);
  // The open classes are copied right after the initialisation file and before any grammar or
  // lexicon loads, so that RemoveAllLoadRules can put back exactly the set the file established.
  m_vInitOpenClass = davu->openclass;
}

// The order is fixed: initialisation file first, then grammar, then lexicon. This form runs the
// file named at construction.
void DavuEngine::StartDavu(const char* pGramFileName, const char* pLexFileName) {
  std::cout << "StartDavu::initfile is " << m_sInitFileName << "\n";
  RunInitFile(m_sInitFileName);
  LoadGra(pGramFileName);
  LoadLex(pLexFileName);
}

// Sends the load commands directly, and both default files go through loadgra, as LoadGra and
// LoadLex do.
void DavuEngine::StartDavu() {
  std::cout << "initfile is " << kDefaultInitFileName << "\n";
  RunInitFile(kDefaultInitFileName);
  davu->processCommand(std::string("loadgra ") + kDefaultGramFileName);
  davu->processCommand(std::string("loadgra ") + kDefaultLexFileName);
}

// The given initialisation file is run but not stored, so InitFileName still reports the one named
// at construction.
void DavuEngine::StartDavu(const char* pInitFileName, const char* pGramFileName,
                           const char* pLexFileName) {
  std::cout << "initfile is " << pInitFileName << "\n";
  RunInitFile(pInitFileName);
  LoadGra(pGramFileName);
  LoadLex(pLexFileName);
}

// Both kinds of rule file go through the rule-file commands: the engine reads
// grammars and lexicons with the same reader.
void DavuEngine::LoadGra(const char* f) { davu->processCommand(std::string("loadgra ") + f); }
void DavuEngine::LoadLex(const char* f) { davu->processCommand(std::string("loadgra ") + f); }
void DavuEngine::ReLoadGra(const char* f) { davu->processCommand(std::string("reloadgra ") + f); }
void DavuEngine::ReLoadLex(const char* f) { davu->processCommand(std::string("reloadgra ") + f); }

void DavuEngine::RemoveAllLoadRules() {
  davu->processCommand("clearall");
  // The restore must come after clearall, because clearall drops the open classes along with the
  // rules.
  davu->openclass = m_vInitOpenClass;
}

void DavuEngine::PrintLoadedRules() { davu->processCommand("allrules "); }

void DavuEngine::SendCommand(const std::string& line) { davu->processCommand(line); }

// Both the flag and the Unicode tools must be present; with the flag set and no tools, the
// byte-wise branch is used, so NormaliseSentence never reads utools when it is null.
bool DavuEngine::Utf8() const { return davu->utf8 && davu->utools; }

CaseMapping DavuEngine::UpperCasing() const {
  if (!Utf8()) return ByteUpperCase;
  // The engine's tables are fixed data, so one copy of them serves every
  // engine, and trees may outlive the engine that made them.
  static const UnicodeTools tables;
  // The lambda captures nothing: the static tables are reached without this or davu, which is why
  // the function outlives the engine.
  return [](const std::string& text) { return tables.upcase(text); };
}

// Example: in byte mode "la casa \n" becomes "LA CASA". Leading and inner white space is kept, so
// "la  casa" (two spaces) never equals "LA CASA".
std::string DavuEngine::NormaliseSentence(const std::string& text) const {
  std::string out = Utf8() ? davu->utools->upcase(text) : ByteUpperCase(text);
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// Every translation made by this class passes through here, so a subclass that overrides it
// changes every query and Translate overload except the file ones.
int DavuEngine::EngineTranslate(const std::string& SL, std::vector<std::string>& translations,
                                std::vector<std::string>& traces) {
  return davu->translate(SL, translations, traces);
}

std::string DavuEngine::EngineBestPartial() { return davu->bestpartial(); }

// Any result below one, negative included, empties the remembered lists, so LastTranslations never
// shows an earlier sentence's results next to a failed query.
int DavuEngine::QueryTranslate(const std::string& SL, std::vector<std::string>& translations,
                               std::vector<std::string>& traces) {
  const int n = EngineTranslate(SL, translations, traces);
  if (n < 1) {
    m_vLastTranslations.clear();
    m_vLastTraces.clear();
  } else {
    m_vLastTranslations = translations;
    m_vLastTraces = traces;
  }
  return n;
}

// The best partial refers to the sentence translated last, so this must follow the EngineTranslate
// call that failed.
void DavuEngine::PrintNoFullParse() {
  std::cout << "No full parse was found! \nPartial parse is:\n" << EngineBestPartial() << "\n";
}

void DavuEngine::ReopenServerConnections() {
  if (!davu) return;
  // A failed reopen of the analysis server switches morphology off; the result of the generation
  // server's reopen is not checked.
  if (!davu->morph.reopen()) davu->morphtype = TransferEngine::OFF;
  davu->genmorph.reopen();
}

// Unlike the query methods, this leaves LastTranslations and LastTraces untouched.
int DavuEngine::Translate(const std::string& SL, std::vector<std::string>& translations,
                          std::vector<std::string>& traces) {
  const int n = EngineTranslate(SL, translations, traces);
  if (n < 1) PrintNoFullParse();
  return n;
}

void DavuEngine::Translate(const std::string& SL) {
  std::vector<std::string> translations, traces;
  if (EngineTranslate(SL, translations, traces) < 1) {
    PrintNoFullParse();
    return;
  }
  std::cout << "these are the alterative translations and their parses for " << SL << ":\n";
  for (size_t i = 0; i < translations.size(); ++i) PrintAlternative(i, translations, traces);
}

void DavuEngine::Translate(const char* pInputFile) {
  std::vector<std::string> translations;
  const std::string out = std::string(pInputFile) + ".out";
  // Only a positive return counts as success; zero or less prints the problem message.
  if (davu->translatefile(pInputFile, out, translations) > 0)
    std::cout << "Translation results are stored in " << out << "\n";
  else
    std::cout << "There seemed to be a problem when trying to translate " << pInputFile << "\n";
}

void DavuEngine::Translate(const char* pInputFile, std::vector<std::string>& translations) {
  davu->translatefile(pInputFile, std::string(pInputFile) + ".out", translations);
}

ParseTree DavuEngine::ExtractParseTreeFromLattice(const std::string& SL, const std::string& TL) {
  std::cout << "DavuEngine::ExtractParseTreeFromLattice: \n";
  const std::string TLS = NormaliseSentence(TL);
  std::cout << "TL sentence is [" << TLS << "]\n";
  std::vector<std::string> translations, traces;
  // The comparison is exact after normalisation, and the first matching alternative wins. The
  // alternatives after it are not printed.
  if (QueryTranslate(SL, translations, traces) < 1) {
    PrintNoFullParse();
  } else {
    std::cout << "these are the alterative translations and their parses for " << SL << ":\n";
    for (size_t i = 0; i < translations.size(); ++i) {
      PrintAlternative(i, translations, traces);
      if (translations[i] == TLS) {
        std::cout << "TL is one of the alternatives: " << translations[i] << "\n";
        ParseTree tree;
        tree.SetCaseMapping(UpperCasing());
        tree.ProcessCStructureIntoTree(i < traces.size() ? traces[i] : std::string());
        return tree;
      }
    }
    std::cout << "No alternative matches the TL sentence: " << TLS << "\n";
  }
  // Reached both when SL has no complete translation and when none equals TL; callers tell the
  // cases apart only by the empty tree.
  std::cout << "\n\n!!!Attention: Tree is empty!!!!\n\n";
  return ParseTree();
}

int DavuEngine::TLInLattice(const std::string& SL, const std::string& TL) {
  std::cout << "DavuEngine::TLInLattice: Checking if TL sentence is in the Lattice...\n";
  const std::string TLS = NormaliseSentence(TL);
  std::cout << "TL sentence is [" << TLS << "]\n";
  std::vector<std::string> translations, traces;
  if (QueryTranslate(SL, translations, traces) < 1) {
    PrintNoFullParse();
    return 0;
  }
  // Returns at the first match without printing the other alternatives.
  for (const std::string& t : translations) {
    if (t != TLS) continue;
    std::cout << "\n" << kStars76 << "\n";
    std::cout << "***This translation: " << t << " is being generated by the current system.\n";
    std::cout << kStars74 << "\n";
    return 1;
  }
  return 0;
}

int DavuEngine::CheckRefinedLattice(const std::string& SL, const std::string& CTL,
                                    const std::string& TL) {
  std::cout << "DavuEngine::CheckRefinedLattice: Checking if CTL and TL sentences are in the "
               "Refined Lattice...\n";
  const std::string TLS = NormaliseSentence(TL);
  std::cout << "TL sentence is [" << TLS << "]\n";
  const std::string CTLS = NormaliseSentence(CTL);
  std::cout << "CTL sentence is [" << CTLS << "]\n";
  std::vector<std::string> translations, traces;
  // These point into translations, which is not changed after the loop, so they stay valid until
  // the function returns.
  const std::string* ctlMatch = nullptr;
  const std::string* tlMatch = nullptr;
  if (QueryTranslate(SL, translations, traces) < 1) {
    PrintNoFullParse();
  } else {
    std::cout << "these are the alterative translations for " << SL << ":\n";
    for (size_t i = 0; i < translations.size(); ++i) {
      PrintAlternative(i, translations, traces);
      // Only the first match of each is kept. When CTL and TL normalise to the same text, both are
      // set and the result is 1.
      if (!ctlMatch && translations[i] == CTLS) ctlMatch = &translations[i];
      if (!tlMatch && translations[i] == TLS) tlMatch = &translations[i];
    }
  }
  // A TL match alone still gives 0; TL is consulted only once CTL has been found.
  if (!ctlMatch) return 0;
  std::cout << "\n"
            << kStars76 << "\n"
            << "***The refined grammar and lexicon produced the user corrected translation***\n"
            << "\t\tThe correct translation is: " << *ctlMatch << "\n"
            << kStars76 << "\n";
  if (!tlMatch) {
    std::cout << "\n"
              << kStars76 << "\n"
              << "***And what is more, the refined MT system did NOT produce the incorrect "
                 "translation***\n"
              << "\t\tdetected by the user previosuly: " << TLS << "\n"
              << kStars76 << "\n";
    return 2;
  }
  std::cout << "\n"
            << kStars76 << "\n"
            << "***However it is still producing the incorrect translation, previously "
               "corrected***\n"
            << "\t\tby the user: " << *tlMatch << "\n"
            << kStars76 << "\n";
  return 1;
}
