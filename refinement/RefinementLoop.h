// refinement/RefinementLoop.h
#pragma once

#include <string>
#include <vector>

#include "corrections/Word.h"
#include "rules/KalConstraints.h"
#include "rules/KalRule.h"
#include "rules/ParseTree.h"

class Action;
class CICollection;
class CorrectionInstance;
class DavuEngine;
class Refiner;
class RefinementMonitor;

// What the refinement loop keeps of one correction instance while its
// actions are processed.
struct InstanceValues {
  CorrectionInstance* pCI = nullptr;  // not owned
  std::string CTL;
  std::string SL;
  std::string TL;
  ParseTree tree;  // the tree of TL
  std::vector<Word> SLWords;
  std::vector<Word> TLWords;
  // The translation words as the actions so far have changed them.
  std::vector<Word> TempCTLWords;
};

// The values of one correction action, fresh for every action. The five
// constraints are new and empty; whoever adds one to a rule takes its own
// reference, and the action's references are released with it.
struct ActionValues {
  ActionValues();
  ~ActionValues();
  ActionValues(const ActionValues&) = delete;
  ActionValues& operator=(const ActionValues&) = delete;

  Action* pAct = nullptr;  // not owned
  // The last affected rule of the action: its ID and lexical text.
  KalRuleID ID;
  std::string lex;

  std::string TLWord;
  std::string SLWord;
  std::string OtherTLWord;
  std::string CTLWord;
  std::string NewFeatName;
  std::string ClueWord = "EmPtY";
  int TLWordPos = -1;
  int SLWordPos = -1;
  int OtherTLWordPos = -1;
  int ClueWordPos = -1;
  std::vector<int> viSLWordPositions;
  std::vector<std::string> vsTLside;
  std::vector<std::string> vsCTLside;
  std::vector<std::string> vsSLside;
  std::vector<std::string> vsOtherTLWord;
  std::vector<std::string> vsClueWords;
  std::vector<std::string> vsTriggeringFeatures;
  bool CTLinLex = true;
  bool Postulated = false;
  int Check = -1;  // last result of the engine test

  // Entries of the rule collection (not owned).
  KalRule* pLexEntry = nullptr;
  KalRule* pLexEntry1 = nullptr;
  KalRule* pNewLexEntry = nullptr;

  KalConstraint* pValCstr;
  KalConstraint* pBlockingCstr;
  KalConstraint* pConstr;
  KalConstraint* pValConstr;
  KalConstraint* pValConstr1;

  std::string sRefinedLexFileName;
  std::string sRefinedGraFileName;

  // What the action's refinements have done to the rules so far, in words,
  // for the refinement report.
  std::string sRefinementTaken;
  void Took(const std::string& text) {
    sRefinementTaken += (sRefinementTaken.empty() ? "" : " ") + text;
  }
};

// The third phase of a run: every action of every correction instance,
// dispatched to the lexical and grammar refinements, each refinement written
// to new numbered rule files, reloaded into the engine and tested there.
// Everything is reported on standard output.
class RefinementLoop {
 public:
  RefinementLoop(Refiner& run, DavuEngine& engine) : m_Run(run), m_Engine(engine) {}

  // Lets `monitor` (not owned; null for none) follow the loop: the
  // instances and actions reached and every refinement tested.
  void SetMonitor(RefinementMonitor* monitor) { m_pMonitor = monitor; }

  // Walks the collection's instances in order and their actions in log order.
  void Run(CICollection& C);

  // Which rule files the common ending writes and loads.
  enum class Written { Lexicon, Grammar, Both };
  // The common ending of a refinement: writes the lexicon and/or grammar of
  // the run's collection to the action's refined file names, loads them into
  // the engine, tests the instance and reports the result with the banners.
  // `failureText` is written inside the failure banners. Returns the test
  // result (0, 1 or 2) and keeps it in av.Check. A file that cannot be
  // written is reported on the error stream; nothing is then loaded or
  // tested, and the result is -1.
  int WriteReloadTest(InstanceValues& iv, ActionValues& av, Written what, const char* failureText);

  // The look-ahead for an added word: later ADD_ALIGNMENT actions of the
  // instance that align a source word to it. `actionIndex` is the position
  // of the ADD action in the instance. The added word's position is carried
  // through every later action, so that an alignment made after other edits
  // is matched against where the word then stands.
  void LookAheadForAddedWord(InstanceValues& iv, ActionValues& av, int actionIndex);

  // The four refining action types: the opening steps and lexical part of
  // each, then its grammar part where the case goes on to one.
  void RefineAdd(InstanceValues& iv, ActionValues& av, int actionIndex);
  void RefineEdit(InstanceValues& iv, ActionValues& av);
  void RefineDelete(InstanceValues& iv, ActionValues& av);
  void RefineChangeWordOrder(InstanceValues& iv, ActionValues& av);

  // The grammar parts, entered from the cases above.
  void RefineAddGrammar(InstanceValues& iv, ActionValues& av);
  void RefineEditGrammar(InstanceValues& iv, ActionValues& av);
  void RefineChangeWordOrderGrammar(InstanceValues& iv, ActionValues& av);

  // Word `pos` (1-based) of a list; positions from the logs are not trusted,
  // and one outside the list gives a word with empty text and no alignments.
  static const Word& WordAt(const std::vector<Word>& words, int pos);

 private:
  void ProcessAction(InstanceValues& iv, int actionIndex);
  // Tells the monitor that a refinement was tested (av.Check).
  void NoteTest(const InstanceValues& iv, const ActionValues& av, const char* failureText);

  Refiner& m_Run;  // the run's rule collection, file counter and debug level
  DavuEngine& m_Engine;
  RefinementMonitor* m_pMonitor = nullptr;
};
