// bridge/DavuEngine.h
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rules/CaseMapping.h"
#include "rules/ParseTree.h"

class TransferEngine;

// The refinement side's handle on the translation engine. It drives the
// engine with command lines and asks it whether given translations are among
// the complete translations of a source sentence. A translation counts as
// produced when, upper-cased and stripped of trailing white space, it equals
// one of the engine's complete translations exactly.
class DavuEngine {
 public:
  static constexpr const char* kDefaultInitFileName = "/usr0/ulbe/rur2uvo/auto-init.txt";
  static constexpr const char* kDefaultGramFileName =
      "/usr0/ulbe/rur2uvo/grammars/grammar-test.trf";
  static constexpr const char* kDefaultLexFileName = "/usr0/ulbe/rur2uvo/lexicons/lexicon-test.trf";

  // `initFileName` is the initialisation file the two-argument StartDavu runs.
  explicit DavuEngine(std::string initFileName = kDefaultInitFileName);
  // Clears the engine and says so.
  virtual ~DavuEngine();
  DavuEngine(const DavuEngine&) = delete;
  DavuEngine& operator=(const DavuEngine&) = delete;

  // Runs the initialisation file, then loads the grammar and the lexicon.
  void StartDavu(const char* pGramFileName, const char* pLexFileName);
  void StartDavu();
  void StartDavu(const char* pInitFileName, const char* pGramFileName, const char* pLexFileName);

  // The tree of the first translation of SL that equals TL (normalised);
  // an empty tree when none does.
  ParseTree ExtractParseTreeFromLattice(const std::string& SL, const std::string& TL);
  // 1 when TL (normalised) is one of the translations of SL, else 0.
  int TLInLattice(const std::string& SL, const std::string& TL);
  // 0: CTL is not produced; 1: CTL and TL both are; 2: CTL is and TL is not.
  int CheckRefinedLattice(const std::string& SL, const std::string& CTL, const std::string& TL);

  void LoadGra(const char* f);
  void LoadLex(const char* f);
  void ReLoadGra(const char* f);
  void ReLoadLex(const char* f);
  // Removes every loaded rule. The open classes the initialisation file set
  // are kept: the engine's clearall drops them with the rules, and the
  // reload that follows must find them in force.
  void RemoveAllLoadRules();
  void PrintLoadedRules();

  // Prints the alternatives of SL with their tree texts.
  void Translate(const std::string& SL);
  // The engine's complete translations of SL and their tree texts; the
  // number of them. Prints the best partial translation when there is none.
  virtual int Translate(const std::string& SL, std::vector<std::string>& translations,
                        std::vector<std::string>& traces);
  // Translates a file into pInputFile + ".out".
  void Translate(const char* pInputFile);
  void Translate(const char* pInputFile, std::vector<std::string>& translations);

  // The upper-cased text without trailing white space. In UTF-8 mode the
  // engine's own UTF-8 upper-casing is used, so that accented letters match
  // the engine's output; otherwise each byte is upper-cased.
  std::string NormaliseSentence(const std::string& text) const;

  // Whether the engine is in UTF-8 mode.
  bool Utf8() const;
  // The upper-casing the refinement side compares words with, as the engine
  // upper-cases them now: in UTF-8 mode the engine's Unicode upper-casing,
  // which knows accented letters; otherwise byte-wise upper-casing. The
  // function stays valid after this object is gone. Trees this object
  // extracts carry it.
  CaseMapping UpperCasing() const;

  // The complete translations and their tree texts from the last query that
  // translated a sentence (ExtractParseTreeFromLattice, TLInLattice,
  // CheckRefinedLattice); empty when it found none.
  const std::vector<std::string>& LastTranslations() const { return m_vLastTranslations; }
  const std::vector<std::string>& LastTraces() const { return m_vLastTraces; }

  // Sends one command line to the engine.
  void SendCommand(const std::string& line);
  // In a process forked from the engine's owner: connects the engine anew to
  // its morphology servers, so that the two processes never share a
  // connection. An analysis server that cannot be reached is left off.
  void ReopenServerConnections();
  TransferEngine& Engine() { return *davu; }
  const std::string& InitFileName() const { return m_sInitFileName; }

 protected:
  // The translation step behind every query: fills both lists and returns
  // the number of complete translations.
  virtual int EngineTranslate(const std::string& SL, std::vector<std::string>& translations,
                              std::vector<std::string>& traces);
  // The best partial translation of the sentence last translated.
  virtual std::string EngineBestPartial();

 private:
  void RunInitFile(const std::string& initFile);
  void PrintNoFullParse();
  // Translates for a query and keeps the lists as the last ones.
  int QueryTranslate(const std::string& SL, std::vector<std::string>& translations,
                     std::vector<std::string>& traces);

  std::unique_ptr<TransferEngine> davu;
  std::string m_sInitFileName;
  // The open classes in force after the initialisation file.
  std::vector<std::string> m_vInitOpenClass;
  std::vector<std::string> m_vLastTranslations;
  std::vector<std::string> m_vLastTraces;
};
