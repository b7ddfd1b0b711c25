// refinement/GrammarRefinements.cpp
// The grammar parts of ADD, EDIT and CHANGE_WORD_ORDER: where a correction
// cannot be explained by the lexicon alone, the rule in effect is bifurcated
// and its copy extended by the added word, constrained to make the edited
// word agree with a clue word, or split by the order of its constituents.
#include <iostream>

#include "bridge/DavuEngine.h"
#include "corrections/Action.h"
#include "refinement/RefinementLoop.h"
#include "refinement/RefinementSteps.h"
#include "refinement/Refiner.h"
#include "rules/KalRuleCollection.h"

using refinementsteps::IsTargetPosition;
using refinementsteps::PrintConstraint;
using refinementsteps::PrintRule;

namespace {

const char* const kGrammarFailure = "Refinement did not work, need to revise manually\n";

// The rule in effect for `id`: the enabled rule of its hierarchy that
// GetFirstEnabled finds, or null.
KalRule* RuleInEffect(KalRule* rule) { return rule != nullptr ? rule->GetFirstEnabled() : nullptr; }

// "{NP,3}", or "" for null.
std::string IdOf(const KalRule* rule) { return rule ? rule->GetRuleID().ToString() : ""; }

}  // namespace

void RefinementLoop::RefineAddGrammar(InstanceValues& iv, ActionValues& av) {
  KalRuleCollection& RC = m_Run.RC;
  const int nRules = av.pAct->GetNumAffectedRules();
  std::cout << "There are no alignments from Wi' to SLWords -> Grammar Refinement\n"
            << "ADD CASE:: There are  " << nRules << " Affected Rules\n";
  KalRuleID id;
  std::string lex;
  KalRule* pRule = nullptr;
  for (int j = 0; j < nRules; ++j) {
    av.pAct->GetAffectedRuleAndLexID(j, id, lex);
    KalRule* rule = RC.GetRule(id);
    std::cout << "ADD CASE: Extracting active rule in the Rule Hierarchy\n";
    pRule = RuleInEffect(rule);
    std::cout << id.ToString() << " [" << lex << "]\n";
  }
  std::cout << "Original Rule is:\n";
  PrintRule(pRule);
  if (dynamic_cast<KalGrammarRule*>(pRule) == nullptr) return;

  auto* pNewGraRule = static_cast<KalGrammarRule*>(pRule->Bifurcate(RC.USeRuleIDManager()));
  if (pNewGraRule == nullptr) return;
  std::cout << "Bifurcated " << id.ToString() << "\n";
  int iPosAdded = -1;
  iPosAdded = pNewGraRule->RuleInstantiation(av.TLWordPos, &iv.tree, iPosAdded, false);
  std::cout << "the position where \"" << av.TLWord << "\" needs to be added to is " << iPosAdded
            << "\n";
  pNewGraRule->AddConstituentToRHS(KalConstituentFactory::CreateKalConstituent(av.TLWord),
                                   iPosAdded);
  PrintRule(pNewGraRule);
  av.Took("The grammar rule in effect, " + IdOf(pRule) + ", is copied as " + IdOf(pNewGraRule) +
          " with \"" + av.TLWord + "\" added to its target side at position " +
          std::to_string(iPosAdded) + ".");
  RC.AddRule(pNewGraRule);
  pNewGraRule->Release();
  std::cout << "\nAdded new rule to grammar...\n";

  if (WriteReloadTest(iv, av, Written::Grammar, kGrammarFailure) == 0)
    std::cout << "DEBUG: Add case done\n";
}

void RefinementLoop::RefineEditGrammar(InstanceValues& iv, ActionValues& av) {
  KalRuleCollection& RC = m_Run.RC;

  // Delta: the features whose values tell the two entries apart. Without an
  // entry for the old word there is nothing to compare and the list stays
  // empty, so a feature is invented below.
  std::cout << "Calculating Delta Function for " << av.TLWord << " and " << av.CTLWord << "\n";
  PrintRule(av.pLexEntry1);
  KalRule* other = av.CTLinLex ? av.pLexEntry : av.pNewLexEntry;
  PrintRule(other);
  av.vsTriggeringFeatures.clear();
  if (auto* old = dynamic_cast<KalLexiconRule*>(av.pLexEntry1))
    old->Delta(dynamic_cast<KalLexiconRule*>(other), av.vsTriggeringFeatures);

  std::string TriggerFeat;
  if (av.vsTriggeringFeatures.empty()) {
    av.NewFeatName = RC.PostulateNewFeature();
    av.Postulated = true;
    std::cout << "Postulating New Feature: " << av.NewFeatName << "\n";
    TriggerFeat = av.NewFeatName;
    // The clue word's entry receives (y0 F) = + on this feature below.
    av.pValCstr->Reset();
    av.pValCstr->SetValueConstraint(ETYPE_EQUATION, av.NewFeatName, 0, "+");
  } else if (av.vsTriggeringFeatures.size() == 1) {
    TriggerFeat = av.vsTriggeringFeatures.front();
    std::cout << "The triggering feature is "
              << "[" << TriggerFeat << "]"
              << "\n\n";
  } else {
    std::cout << "TriggeringFeatures are:";
    for (const std::string& feature : av.vsTriggeringFeatures) std::cout << "[" << feature << "]";
    std::cout << "\n\n";
    TriggerFeat = av.vsTriggeringFeatures.back();
  }

  // The lexicon of this action is written now; it is loaded with the grammar.
  const bool lexiconWritten = m_Run.WriteRuleFile(av.sRefinedLexFileName, true);

  std::cout << "EDIT CASE::GramarRefinements::Affected Rule ID is " << av.ID.ToString() << "\n"
            << "Here I would check if there are any TrPairs, but this hasn't been implemented "
               "yet\n"
            << "clue word is " << av.ClueWord << "\n";
  if (av.ClueWord == "EmPtY") {
    av.ClueWord = "ella";
    std::cout << "TLWordPos is: " << av.TLWordPos << "\n";
    av.ClueWordPos = 1;
  }
  std::cout << "There is a ClueWord: [" << av.ClueWord << "]\n";

  if (av.Postulated) {
    std::vector<KalLexiconRule*> clueEntries;
    RC.GetAllLexRulesWithTLWord(av.ClueWord, clueEntries);
    if (!clueEntries.empty()) {
      std::cout << "[" << av.ClueWord << "] found in the lexicon\n";
      // A copy of its own: the same constraint object in two rules would let
      // a later change to one rule change the other.
      KalConstraint* copy = av.pValCstr->Clone();
      clueEntries.front()->AddConstraint(copy);
      copy->Release();
      std::cout << "\nValConstraint added to clue word lexical entry...\n";
      PrintRule(clueEntries.front());
      av.Took("The entry " + IdOf(clueEntries.front()) + " of the clue word \"" + av.ClueWord +
              "\" gets " + TriggerFeat + " = +.");
    } else {
      std::cout << "[" << av.ClueWord << "] was not found in the lexicon\n";
    }
  }

  // The lowest rule above both words.
  iv.tree.PrintTree();
  std::cout << "\n";
  const std::string AffectedID = iv.tree.GetCommonRule(av.TLWordPos, av.ClueWordPos);
  std::cout << "\nAffectedID is [" << AffectedID << "\n";
  KalRuleID id;
  id.LoadFromString(AffectedID);
  std::cout << "ID Loaded from string\n";
  KalRule* pRule = dynamic_cast<KalGrammarRule*>(RC.GetRule(id));
  std::cout << "got rule\n";

  if (pRule != nullptr) {
    PrintRule(pRule);
    int POSPos = -1;
    int CluePOSPos = -1;
    std::cout << "RuleVariableInstantiation\n"
              << "Words in positions " << av.TLWordPos << "(Wi) and  " << av.ClueWordPos
              << "(ClueWord) in the\nTL sentence: " << iv.TL
              << "\ncorrespond to the following positions in this tree:\n";
    pRule->RuleInstantiation(av.TLWordPos, av.ClueWordPos, &iv.tree, POSPos, CluePOSPos);
    std::cout << "\n\nWiPOSPos is: [" << POSPos << "] and CluePOSPos is: [" << CluePOSPos << "]\n";

    if (!IsTargetPosition(pRule, POSPos) || !IsTargetPosition(pRule, CluePOSPos)) {
      // An equation on a register the rule does not have would make the
      // engine refuse the rule file; without it there is nothing to refine.
      std::cout << "The two words do not lie under constituents of " << id.ToString()
                << ": no agreement constraint can be added, the rule stays as it is\n";
      av.Took("The edited word and the clue word do not lie under constituents of " +
              id.ToString() + ": the grammar stays as it was.");
    } else if (KalRule* pNewGraRule = pRule->Bifurcate(RC.USeRuleIDManager())) {
      std::cout << "Bifurcated " << id.ToString() << "\n"
                << "Need to create agreement constraint with " << TriggerFeat
                << " and add constraint to rule\n";
      av.pConstr->Reset();
      av.pConstr->SetAgrConstraint(ETYPE_EQUATION, TriggerFeat, TriggerFeat, POSPos, CluePOSPos);
      std::cout << "New value constraint created is ";
      PrintConstraint(av.pConstr);
      KalConstraint* agreement = av.pConstr->Clone();
      pNewGraRule->AddConstraint(agreement);
      agreement->Release();
      std::cout << "\nAdded to the rule...\n";
      PrintRule(pNewGraRule);
      const std::string copyId = IdOf(pNewGraRule);
      RC.AddRule(pNewGraRule);
      pNewGraRule->Release();
      std::cout << "\nAdded new rule to grammar...\n"
                << "Applying the percolate method bottom up from the word in  " << av.TLWordPos
                << " (" << av.TLWord << ") in the TL sentence up to the rule " << id.ToString()
                << " with feature constraint [" << TriggerFeat
                << "] and the original parse tree (!!! careful for it might have changed with "
                   "previous refinements; will need to reimplement the logics of the program "
                   "to avoid that) \n";
      KalRule::Percolate(RC.USeRuleIDManager(), &RC, id, av.TLWordPos, TriggerFeat, &iv.tree);
      KalRule::Percolate(RC.USeRuleIDManager(), &RC, id, av.ClueWordPos, TriggerFeat, &iv.tree);
      pRule->SetEnabled(false);
      av.Took("The rule " + id.ToString() + " above both words is copied as " + copyId +
              " requiring that its constituents " + std::to_string(POSPos) +
              " and " + std::to_string(CluePOSPos) + " agree on " + TriggerFeat +
              "; the rules on the way up from both words pass " + TriggerFeat + " on, and " +
              id.ToString() + " is disabled.");
    }
  } else {
    std::cout << "!!!cagadalemus!!! Hi ha hagut un problema amb el punter a la regla "
                 "gramatical...\n\n";
  }

  // Grammar and lexicon replace all loaded rules; a file that could not be
  // written is neither loaded nor tested.
  av.Check = -1;
  if (m_Run.WriteRuleFile(av.sRefinedGraFileName, false) && lexiconWritten) {
    m_Engine.RemoveAllLoadRules();
    m_Engine.LoadLex(av.sRefinedLexFileName.c_str());
    m_Engine.LoadGra(av.sRefinedGraFileName.c_str());
    std::cout << "Checking refined lattice for the presence of CTL and TL sentences\n";
    av.Check = m_Engine.CheckRefinedLattice(iv.SL, iv.CTL, iv.TL);
    NoteTest(iv, av, kGrammarFailure);
    refinementsteps::ReportTestResult(av.Check, kGrammarFailure);
  }

  av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
  std::cout << "DEBUG: Edit case done\n";
}

void RefinementLoop::RefineChangeWordOrderGrammar(InstanceValues& iv, ActionValues& av) {
  KalRuleCollection& RC = m_Run.RC;
  const std::string& F = av.NewFeatName;
  const int nRules = av.pAct->GetNumAffectedRules();
  std::cout << "Affected Rule are: " << nRules << "\n";
  KalRuleID id;
  std::string lex;
  for (int j = 0; j < nRules; ++j) {
    av.pAct->GetAffectedRuleAndLexID(j, id, lex);
    std::cout << id.ToString() << " [" << lex << "]\n";
  }
  KalRule* pRule = RC.GetRule(id);
  std::cout << "CWO: Making sure it's an active rule in the R Hierarchy\n";
  pRule = dynamic_cast<KalGrammarRule*>(RuleInEffect(pRule));
  std::cout << "got active rule\n";
  PrintRule(pRule);

  auto endWithoutChange = [&]() { av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords); };
  if (pRule == nullptr) {
    endWithoutChange();
    return;
  }
  // Both constraints name the invented feature; without one (the moved word
  // has no entry to mark) the order cannot be tied to the word.
  if (F.empty()) {
    std::cout << "CWO: no feature was invented for the moved word, the rule stays as it is\n";
    endWithoutChange();
    return;
  }

  auto* act = static_cast<ActionChangeWordOrder*>(av.pAct);
  const int Diff = act->GetOldPos() - act->GetNewPos();
  int iPOSPos = -1;
  iPOSPos = pRule->RuleInstantiation(av.TLWordPos, &iv.tree, iPOSPos, true);
  const int ToPos = iPOSPos - Diff;
  // Both constraints go on registers of the rule; a move that starts or ends
  // outside its target side cannot be expressed by it.
  if (!IsTargetPosition(pRule, iPOSPos) || !IsTargetPosition(pRule, ToPos)) {
    std::cout << "iPOSPos (MoveFromPos) is: " << iPOSPos << "\n"
              << "MoveToPos is: " << ToPos << "\n"
              << "CWO: the move does not lie within the target side of " << id.ToString()
              << ", the rule stays as it is\n";
    endWithoutChange();
    return;
  }

  auto* pNewGraRule = static_cast<KalGrammarRule*>(pRule->Bifurcate(RC.USeRuleIDManager()));
  if (pNewGraRule == nullptr) {
    endWithoutChange();
    return;
  }
  std::cout << "Bifrucated " << id.ToString();
  std::cout << "iPOSPos (MoveFromPos) is: " << iPOSPos << "\n"
            << "MoveToPos is: " << ToPos << "\n";
  const std::string movedId = IdOf(pNewGraRule);
  pNewGraRule->MoveConstituentInRHS(iPOSPos, ToPos);
  std::cout << "Constituent in " << iPOSPos << " has been moved to " << ToPos
            << " in the refined rule:\n";
  PrintRule(pNewGraRule);

  std::cout << "Adding value constraint (=c) to the bifurcated rule...\n";
  KalRule* pNewGraRule2 = pNewGraRule->Bifurcate(RC.USeRuleIDManager());
  std::cout << "Bifurcated " << id.ToString() << "\n"
            << "Need to create Value Constraint with " << F << " and add constraint to rule\n";
  av.pValConstr->Reset();
  av.pValConstr->SetValueConstraint(ETYPE_CONSTRAINT_EQUATION, F, ToPos, "+");
  std::cout << "New value constraint created is ";
  PrintConstraint(av.pValConstr);
  const std::string requiredId = IdOf(pNewGraRule2);
  if (pNewGraRule2 != nullptr) {
    KalConstraint* required = av.pValConstr->Clone();
    pNewGraRule2->AddConstraint(required);
    required->Release();
    std::cout << "\nAdded to the rule...\n";
    PrintRule(pNewGraRule2);
    RC.AddRule(pNewGraRule2);
    pNewGraRule2->Release();
    std::cout << "\nAdded new rule to grammar...\n";
  }
  // The moved copy stays in the hierarchy, disabled, as the parent of the
  // constrained one; its parent holds it from here on.
  pNewGraRule->SetEnabled(false);
  pNewGraRule->Release();

  std::cout << "Adding a Blocking constraint (=-) to the original rule...\n";
  KalRule* pNewGraRule3 = pRule->Bifurcate(RC.USeRuleIDManager());
  std::cout << "Bifurcated " << id.ToString() << "\n"
            << "Creating a blocking constraint with " << F << " and adding constraint to rule\n";
  av.pValConstr1->Reset();
  av.pValConstr1->SetValueConstraint(ETYPE_EQUATION, F, iPOSPos, "-");
  std::cout << "New value constraint created is ";
  PrintConstraint(av.pValConstr1);
  const std::string blockingId = IdOf(pNewGraRule3);
  if (pNewGraRule3 != nullptr) {
    KalConstraint* blocking = av.pValConstr1->Clone();
    pNewGraRule3->AddConstraint(blocking);
    blocking->Release();
    std::cout << "\nAdded to the rule...\n";
    PrintRule(pNewGraRule3);
    RC.AddRule(pNewGraRule3);
    pNewGraRule3->Release();
  }
  std::cout << "Added new rule to grammar...\n"
            << "Disabling original rule \n\n";
  pRule->SetEnabled(false);
  av.Took("The grammar rule in effect, " + IdOf(pRule) + ", gives a copy " + movedId +
          " with constituent " + std::to_string(iPOSPos) + " moved to " + std::to_string(ToPos) +
          " (kept disabled as the parent of " + requiredId + ", which requires (y" +
          std::to_string(ToPos) + " " + F + ") =c +) and a copy " + blockingId + " with (y" +
          std::to_string(iPOSPos) + " " + F + ") = -; " + IdOf(pRule) + " is disabled.");

  WriteReloadTest(iv, av, Written::Both, kGrammarFailure);
  av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
  std::cout << "DEBUG: Change Word Order case done\n";
}
