// refinement/RefinementLoop.cpp
// The third phase of a run: every action of every correction instance in
// turn, with the look-ahead for added words and the common ending that
// writes, reloads and tests the refined rules.
#include "refinement/RefinementLoop.h"

#include <iostream>
#include <string>

#include "bridge/DavuEngine.h"
#include "corrections/Action.h"
#include "corrections/CICollection.h"
#include "corrections/CorrectionInstance.h"
#include "refinement/RefinementMonitor.h"
#include "refinement/Refiner.h"
#include "refinement/RuleFileNames.h"

namespace {

// The widths of these rules and banners only shape the transcript on standard output.
const std::string kHashes(87, '#');
const std::string kStars50(50, '*');
const std::string kStars76(76, '*');

// The text is expected to end in its own newline, since the closing row of stars follows it
// directly; both success texts passed in WriteReloadTest do.
void PrintSuccessBanner(const char* text) {
  std::cout << "\n\n" << std::string(57, '*') << "\n" << text << std::string(61, '*') << "\n\n\n";
}

// The failure banner has a 59-star opening row and one blank line fewer before and after than the
// success banner; its text is written unchanged, so a text without a trailing newline runs into
// the closing stars.
void PrintFailureBanner(const char* text) {
  std::cout << "\n" << std::string(59, '*') << "\n" << text << std::string(61, '*') << "\n\n";
}

}  // namespace

// Each constraint starts new and empty, and the action holds one reference to each.
ActionValues::ActionValues()
    : pValCstr(new KalConstraint()),
      pBlockingCstr(new KalConstraint()),
      pConstr(new KalConstraint()),
      pValConstr(new KalConstraint()),
      pValConstr1(new KalConstraint()) {}

// Release rather than delete: a rule that took its own reference to one of these constraints keeps
// it alive after the action ends.
ActionValues::~ActionValues() {
  for (KalConstraint* c : {pValCstr, pBlockingCstr, pConstr, pValConstr, pValConstr1})
    if (c) c->Release();
}

// Positions are 1-based: with three words, pos 3 gives words[2], while pos 4, 0 or -1 gives the
// one shared static empty word.
const Word& RefinementLoop::WordAt(const std::vector<Word>& words, int pos) {
  static const Word kNone;
  if (pos < 1 || static_cast<size_t>(pos) > words.size()) return kNone;
  return words[static_cast<size_t>(pos) - 1];
}

// Each instance is bracketed by InstanceEntered and InstanceEnded, and the whole walk by
// LoopStarted and LoopEnded, so the monitor can open and close report sections in step.
void RefinementLoop::Run(CICollection& C) {
  std::cout << "Processing CIs from Collection, one at a time (BestCI code not fully tested yet)\n"
            << "The size of the current CI Collection is " << C.NumCIs() << "\n";
  if (m_pMonitor) m_pMonitor->LoopStarted(m_Engine, C);
  for (int i = 0; i < C.NumCIs(); ++i) {
    std::cout << kHashes << "\n" << kHashes << "\n";
    CorrectionInstance* pCI = C.GetCI(i);
    // A null instance is skipped without any monitor call, but its index still counts, so report
    // numbers follow the collection index.
    if (!pCI) continue;
    InstanceValues iv;
    iv.pCI = pCI;
    iv.CTL = pCI->GetCTLSentence();
    if (m_Run.DebugLevel >= 1)
      std::cout << "MAIN::CI's CTL sentence is instantiated with [" << iv.CTL << "]\n";
    iv.SL = pCI->GetSLSentence();
    iv.TL = pCI->GetTLSentence();
    iv.tree = pCI->GetTree();

    // The lattice result only chooses the debug message; the actions are refined either way.
    const int inLattice = m_Engine.TLInLattice(iv.SL, iv.CTL);
    if (m_Run.DebugLevel >= 1) {
      if (inLattice)
        std::cout << "MAIN::pDavu->TLInLattice: yes the CTL sentence is in the lattice\n\n"
                  << "MAIN::However, let's see if the Kal module can make the grammar tighter, by "
                     "not generating\n the incorrect translation (TL) moving on to refining it...\n"
                  << kStars76 << "\n\n";
      else
        std::cout << "MAIN::pDavu->TLInLattice: no, the CTL sentence is NOT in the lattice\n\n";
    }

    // The engine call just before this one is TLInLattice, and InstanceEntered takes the engine's
    // last translations and traces as the correction's state before any refinement, so this call
    // must stay after the lattice check and before ProcessAction.
    if (m_pMonitor) m_pMonitor->InstanceEntered(i, iv);

    pCI->GetCopyOfSLWords(iv.SLWords);
    pCI->GetCopyOfTLWords(iv.TLWords);
    // SL word k (0-based) gets the alignments of position k+1, because the instance counts
    // positions from 1.
    for (size_t k = 0; k < iv.SLWords.size(); ++k)
      pCI->GetTLAlignments(static_cast<int>(k) + 1, iv.SLWords[k].Calignments);
    // TempCTLWords starts as the TL words, and the alignment actions change it in place, so each
    // action sees what the earlier actions of the same instance did.
    iv.TempCTLWords = iv.TLWords;

    for (int a = 0; a < pCI->GetNumActions(); ++a) ProcessAction(iv, a);

    std::cout << "\n"
              << kStars50 << "\n"
              << "After all actions in CI:\nSLWords: ";
    m_Run.PrintWordVector(iv.SLWords);
    std::cout << "\nTempCTLWords (1st time = TLWords): ";
    m_Run.PrintWordVector(iv.TempCTLWords);
    std::cout << "\nAlignments: ";
    m_Run.PrintAlignments(iv.SLWords);
    std::cout << "\n" << kStars50 << "\n\n\n";
    if (m_pMonitor) m_pMonitor->InstanceEnded();
  }
  if (m_pMonitor) m_pMonitor->LoopEnded();
}

void RefinementLoop::NoteTest(const InstanceValues& iv, const ActionValues& av,
                              const char* failureText) {
  if (m_pMonitor) m_pMonitor->Tested(iv, av, m_Run.FileVersionCounter, failureText);
}

// A fresh ActionValues for every action means constraints, clue words and file names never carry
// over from one action to the next.
void RefinementLoop::ProcessAction(InstanceValues& iv, int actionIndex) {
  Action* pAct = iv.pCI->GetAction(actionIndex);
  if (!pAct) return;
  ActionValues av;
  av.pAct = pAct;
  if (m_pMonitor) m_pMonitor->ActionStarted(actionIndex, pAct);

  std::cout << "Starting new loop through the Actions in CI::Number of Affected Rules are: "
            << pAct->GetNumAffectedRules() << "\n";
  // With no affected rules, ID and lex keep their default values.
  for (int r = 0; r < pAct->GetNumAffectedRules(); ++r) {
    pAct->GetAffectedRuleAndLexID(r, av.ID, av.lex);
    std::cout << "this could be deactivated, will check later, when retireving the rule\n"
              << av.ID.ToString() << " [" << av.lex << "]\n";
  }
  std::cout << "\n\n";

  std::cout << "Before action: \nSLWords: ";
  m_Run.PrintWordVector(iv.SLWords);
  std::cout << "\nTempCTLWords (1st time = TLWords): ";
  m_Run.PrintWordVector(iv.TempCTLWords);
  std::cout << "\nAlignments: ";
  m_Run.PrintAlignments(iv.SLWords);
  std::cout << "\n";

  // The counter advances for every action, including alignment actions that write no files, so
  // refined file versions can have gaps: if the counter is 3 and an ADD_ALIGNMENT comes next, it
  // takes 4 and the next refinement writes version 5.
  ++m_Run.FileVersionCounter;
  av.sRefinedLexFileName = RefinedRuleFileName(m_Run.sGivenLexFileName, m_Run.FileVersionCounter);
  av.sRefinedGraFileName = RefinedRuleFileName(m_Run.sGivenGramFileName, m_Run.FileVersionCounter);

  // Clue positions are looked up in the original TLWords, not in TempCTLWords; after the loop,
  // ClueWord and ClueWordPos hold the last clue, and a position outside the list adds an empty
  // word.
  if (pAct->GetNumClueWords() >= 1) {
    std::cout << "\nClue Words: ";
    for (int c = 0; c < pAct->GetNumClueWords(); ++c) {
      av.ClueWordPos = pAct->GetClueWordPos(c);
      av.ClueWord = WordAt(iv.TLWords, av.ClueWordPos).value;
      std::cout << "[" << av.ClueWord << "] ";
      av.vsClueWords.push_back(av.ClueWord);
    }
  }
  std::cout << "\n";

  // Only ADD receives the action index, which it needs for the look-ahead. Alignment actions
  // change the word lists directly and write, load and test nothing, so the monitor gets no Tested
  // call for them.
  switch (pAct->GetType()) {
    case ADD:
      RefineAdd(iv, av, actionIndex);
      break;
    case EDIT:
      RefineEdit(iv, av);
      break;
    case DELETE:
      RefineDelete(iv, av);
      break;
    case CHANGE_WORD_ORDER:
      RefineChangeWordOrder(iv, av);
      break;
    case ADD_ALIGNMENT:
    case CLEAR_ALIGNMENT:
      pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
      break;
  }
  if (m_pMonitor) m_pMonitor->ActionEnded();
}

// The scan starts from av.TLWordPos. A position below 1, such as the default -1, is never matched
// or moved, so nothing is collected.
void RefinementLoop::LookAheadForAddedWord(InstanceValues& iv, ActionValues& av, int actionIndex) {
  std::cout << "Looking ahead to find relevant alignments...\n";
  int AddedPos = av.TLWordPos;
  const int n = iv.pCI ? iv.pCI->GetNumActions() : 0;
  for (int j = actionIndex + 1; j < n; ++j) {
    Action* pAct2 = iv.pCI->GetAction(j);
    if (!pAct2) continue;
    std::cout << "pAct2->GetType() is " << pAct2->GetType() << "\n";
    if (pAct2->GetType() != ADD_ALIGNMENT) {
      std::cout << "Other action type: " << pAct2->GetType() << "\nDiscarding for now.\n";
      // Later adds, deletes and moves shift the added word all the same.
      if (AddedPos >= 1) AddedPos = pAct2->GetHowAffectsPos(AddedPos);
      continue;
    }
    // The cast relies on the type tag ADD_ALIGNMENT meaning the object is an ActionAddAlignment.
    auto* pAlign = static_cast<ActionAddAlignment*>(pAct2);
    std::cout << "An alignment was added later in the session\n";
    // Each matching alignment is appended, so several source words can be collected; SLWordPos
    // ends up holding the last match. An alignment that does not match still moves AddedPos, like
    // any other action.
    if (AddedPos >= 1 && pAlign->GetNewAlign() == AddedPos) {
      av.SLWordPos = pAlign->GetSLWordPos();
      av.viSLWordPositions.push_back(av.SLWordPos);
      const std::string& slWord = WordAt(iv.SLWords, av.SLWordPos).value;
      av.vsSLside.push_back(slWord);
      std::cout << "Later : There is an alignment added to : " << av.TLWord << "(pos " << AddedPos
                << ")\nFrom SLWord in position: " << av.SLWordPos << " (" << slWord << ")\n";
    } else {
      std::cout << "Other action: AddedPos: " << AddedPos << "\n";
      if (AddedPos >= 1) AddedPos = pAct2->GetHowAffectsPos(AddedPos);
      std::cout << "AddedPos after GetHowAffectsPos: " << AddedPos << "\n";
    }
  }
  std::cout << "End of look ahead\n";
}

// Lexicon writes only the lexicon and Grammar only the grammar, while Both writes both. If the
// lexicon write fails, the grammar write is not attempted.
int RefinementLoop::WriteReloadTest(InstanceValues& iv, ActionValues& av, Written what,
                                    const char* failureText) {
  const bool lexicon = what != Written::Grammar;
  const bool grammar = what != Written::Lexicon;
  // A file that is not written must not be loaded: the engine would test
  // whatever it then holds, or an older file of the same name.
  if ((lexicon && !m_Run.WriteRuleFile(av.sRefinedLexFileName, true)) ||
      (grammar && !m_Run.WriteRuleFile(av.sRefinedGraFileName, false))) {
    // Returning here skips NoteTest and the banners, so the monitor records no refinement for a
    // failed write.
    av.Check = -1;
    return av.Check;
  }

  // Both clears every loaded rule and loads the two new files, whereas a single kind reloads just
  // that file.
  switch (what) {
    case Written::Lexicon:
      m_Engine.ReLoadLex(av.sRefinedLexFileName.c_str());
      break;
    case Written::Grammar:
      m_Engine.ReLoadGra(av.sRefinedGraFileName.c_str());
      break;
    case Written::Both:
      m_Engine.RemoveAllLoadRules();
      m_Engine.LoadLex(av.sRefinedLexFileName.c_str());
      m_Engine.LoadGra(av.sRefinedGraFileName.c_str());
      break;
  }

  std::cout << "Checking refined lattice for the presence of CTL and TL sentences\n";
  av.Check = m_Engine.CheckRefinedLattice(iv.SL, iv.CTL, iv.TL);
  // The monitor is told before the banners are printed, and it flushes standard output before
  // writing its own lines to the error stream.
  NoteTest(iv, av, failureText);
  if (av.Check == 2)
    PrintSuccessBanner("Refinement was successfull. Stopping here :-)\n");
  else if (av.Check == 1)
    PrintSuccessBanner("Refinement was successfull, but lexical ambiguity increased\n");
  else
    PrintFailureBanner(failureText ? failureText : "");
  return av.Check;
}
