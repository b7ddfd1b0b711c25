// refinement/LexicalRefinements.cpp
// The opening steps and lexical part of the four refining action types: the
// word the user added, changed, deleted or moved is traced through its
// alignments to the source words it translates, and the lexical entries
// pairing those words are bifurcated, given a new target side, marked with a
// new feature, or created.
#include <iostream>

#include "bridge/DavuEngine.h"
#include "corrections/Action.h"
#include "corrections/CorrectionInstance.h"
#include "refinement/RefinementLoop.h"
#include "refinement/RefinementSteps.h"
#include "refinement/Refiner.h"
#include "rules/KalRuleCollection.h"

using refinementsteps::PrintConstraint;
using refinementsteps::PrintRule;

namespace {

// A new entry needs a category of the table: the collection has numbers for
// those only. False, after a line on the error stream, for any other.
bool CanCreateEntry(POS_TYPE category, const std::string& word) {
  if (category > POS_TYPE_NONE && category < NUM_POS_TYPE) return true;
  std::cout.flush();
  std::cerr << "No new lexical entry for [" << word << "]: the parse tree gives it no category\n";
  return false;
}

// Looks up the entry translating `sl` into `tl` for DELETE and
// CHANGE_WORD_ORDER, which report both outcomes alike.
KalLexiconRule* LookUpEntry(KalRuleCollection& RC, const ActionValues& av) {
  KalLexiconRule* entry = RC.GetLexRule(av.vsSLside, av.vsTLside);
  if (entry != nullptr) {
    std::cout << "Got Lexical entry for \"" << av.SLWord << "\" and \"" << av.TLWord << "\"\n";
    PrintRule(entry);
  } else {
    std::cout << "!!!!Something is wrong!!!!!\n[" << av.SLWord << "]->[" << av.TLWord
              << "] is not in the lexicon\n";
  }
  return entry;
}

// The value constraint (y0 F) = value, filled anew in `constraint`.
void FillOwnNodeConstraint(KalConstraint* constraint, const std::string& feature,
                           const char* value) {
  constraint->Reset();
  constraint->SetValueConstraint(ETYPE_EQUATION, feature, 0, value);
}

// "{N,3}", or "" for null.
std::string IdOf(const KalRule* rule) { return rule ? rule->GetRuleID().ToString() : ""; }

// Words as the rule files write a side: ["a" "b"].
std::string Side(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) out += (i ? " \"" : "\"") + words[i] + "\"";
  return out + "]";
}

// Adds a copy of `constraint` to `rule`, so that no two rules share one
// constraint object and a later change to one rule leaves the other alone.
void AddOwnCopy(KalRule* rule, const KalConstraint* constraint) {
  KalConstraint* copy = constraint->Clone();
  rule->AddConstraint(copy);
  copy->Release();
}

}  // namespace

void RefinementLoop::RefineAdd(InstanceValues& iv, ActionValues& av, int actionIndex) {
  auto* act = static_cast<ActionAddWord*>(av.pAct);
  KalRuleCollection& RC = m_Run.RC;
  std::cout << "Action type = add\n";
  av.TLWord = act->GetAddedWord();
  av.TLWordPos = act->GetPosAdded();
  std::cout << "Wi': [" << av.TLWord << "]\n"
            << "i'...: " << av.TLWordPos << "\n";
  av.vsTLside.assign(1, av.TLWord);
  av.pLexEntry = nullptr;
  av.SLWordPos = -1;

  LookAheadForAddedWord(iv, av, actionIndex);
  av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
  std::cout << "\nApplying correction action to TLWord\n"
            << "If there is at least one alignment to Wi (SLWordPos >= 0)\n"
            << "SLWordPos is " << av.SLWordPos << "\n";
  if (av.SLWordPos < 0) {
    RefineAddGrammar(iv, av);
    return;
  }

  // Lexical part: the entries pairing the aligned source words with the
  // words they are aligned to now, with and without the added word.
  for (int q : av.viSLWordPositions) {
    const Word& source = WordAt(iv.SLWords, q);
    av.SLWord = source.value;
    std::cout << av.SLWord << " in position " << q << " aligns to: ";
    for (int a : source.Calignments) {
      av.OtherTLWordPos = a;
      av.OtherTLWord = WordAt(iv.TempCTLWords, a).value;
      av.vsTLside.push_back(av.OtherTLWord);
      av.vsOtherTLWord.push_back(av.OtherTLWord);
      std::cout << a << " (" << av.OtherTLWord << ")\n";
      if (KalLexiconRule* entry = RC.GetLexRule(av.vsSLside, av.vsOtherTLWord)) {
        av.pLexEntry = entry;
        std::cout << "Got Lexical entry for " << av.SLWord << " and " << av.OtherTLWord << "\n";
        PrintRule(entry);
      } else {
        std::cout << "[" << av.SLWord << "]->[" << av.OtherTLWord << "] is not in the lexicon\n";
      }
      if (KalLexiconRule* entry = RC.GetLexRule(av.vsSLside, av.vsTLside)) {
        av.pLexEntry = entry;
        std::cout << "Got Lexical entry for " << av.SLWord << " and " << av.TLWord << "  "
                  << av.OtherTLWord << "\n";
        PrintRule(entry);
      } else {
        std::cout << "[" << av.SLWord << "]->[" << av.TLWord << "  " << av.OtherTLWord
                  << "] is not in the lexicon\n";
      }
    }
  }

  KalRule* created = nullptr;
  if (av.pLexEntry != nullptr) {
    std::cout << " If pLexEntry != NULL"
              << "\n";
    created = av.pLexEntry->Bifurcate(RC.USeRuleIDManager());
    if (auto* entry = dynamic_cast<KalLexiconRule*>(created)) entry->SetTLLexicon(av.vsTLside);
  } else {
    std::cout << "If pLexEntry == NULL\n";
    const POS_TYPE category = iv.tree.getPOSofWord(av.OtherTLWord);
    std::cout << av.OtherTLWord << " POS is " << category << " \n";
    if (CanCreateEntry(category, av.OtherTLWord)) {
      auto* entry = new KalLexiconRule(category, RC.USeRuleIDManager(), av.vsSLside, av.vsTLside);
      std::cout << "Adding default constraints for " << category << " :\n";
      entry->SetConstraintsFromPOS(category);
      created = entry;
    }
  }
  // Without a new entry the lexicon is as it was: nothing to write or test.
  if (created == nullptr) return;
  if (av.pLexEntry != nullptr)
    av.Took("The entry " + IdOf(av.pLexEntry) + " is copied as " + IdOf(created) +
            " with the added word on its target side: " + Side(av.vsSLside) + " -> " +
            Side(av.vsTLside) + ".");
  else
    av.Took("No entry pairs " + Side(av.vsSLside) + " with the added word: the new entry " +
            IdOf(created) + " " + Side(av.vsSLside) + " -> " + Side(av.vsTLside) +
            " takes the default constraints of its category.");
  av.pNewLexEntry = created;
  PrintRule(created);
  RC.AddRule(created);
  created->Release();
  WriteReloadTest(iv, av, Written::Lexicon, "Moving to Grammar Rule Refinements\n");
}

void RefinementLoop::RefineEdit(InstanceValues& iv, ActionValues& av) {
  auto* act = static_cast<ActionEditWord*>(av.pAct);
  KalRuleCollection& RC = m_Run.RC;
  std::cout << "Action type = edit\n";
  av.TLWordPos = act->GetPosEdit();
  const Word Wi = WordAt(iv.TempCTLWords, av.TLWordPos);
  av.TLWord = refinementsteps::StringToLower(Wi.value);
  av.CTLWord = act->GetEditWord();
  std::cout << "Wi: [" << av.TLWord << "]\n"
            << "Wi': [" << av.CTLWord << "]\n"
            << "i and i' is " << av.TLWordPos << "\n";
  av.vsTLside.assign(1, av.TLWord);
  av.vsCTLside.assign(1, av.CTLWord);
  av.pLexEntry = nullptr;

  // The word's alignments travel with it through earlier adds, deletes and
  // moves, so the current words say which source words it translates.
  std::cout << "About to see if TLWord has alignments\n"
            << Wi.value << " " << Wi.alignments.size() << " "
            << WordAt(iv.TLWords, av.TLWordPos).alignments.size() << "\n";
  if (!Wi.alignments.empty()) {
    std::cout << "TLWord " << av.TLWord << " has an alignment\n";
    for (int a : Wi.alignments) {
      av.SLWordPos = a;
      av.SLWord = WordAt(iv.SLWords, a).value;
      av.vsSLside.push_back(av.SLWord);
      std::cout << "\n"
                << av.TLWord << " is aligned to " << av.SLWord << " in position " << a << "\n";
    }
  }
  if (av.SLWordPos == -1) {
    std::cout << "No alignment found from Wi to SLWords\n";
    RefineEditGrammar(iv, av);
    return;
  }

  if (KalLexiconRule* entry = RC.GetLexRule(av.vsSLside, av.vsCTLside)) {
    av.pLexEntry = entry;
    std::cout << "Got Lexical entry for " << av.SLWord << " and " << av.CTLWord << "\n";
    PrintRule(entry);
  } else {
    std::cout << "[" << av.SLWord << "]->[" << av.CTLWord << "] is not in the lexicon\n";
    av.CTLinLex = false;
  }

  if (KalLexiconRule* old = RC.GetLexRule(av.vsSLside, av.vsTLside)) {
    av.pLexEntry1 = old;
    std::cout << "Got Lexical entry for " << av.SLWord << " and " << av.TLWord << "\n";
    PrintRule(old);
    if (av.CTLinLex) {
      // The lexicon already has both translations.
      RefineEditGrammar(iv, av);
      return;
    }
    // Split the old entry by a new feature: the copy translates into the
    // corrected word and requires the feature, the old entry excludes it.
    KalRule* copy = old->Bifurcate(RC.USeRuleIDManager());
    if (copy != nullptr) {
      std::cout << "Bifurcated rule, here is the copy:\n";
      PrintRule(copy);
      static_cast<KalLexiconRule*>(copy)->SetTLLexicon(av.vsCTLside);
      std::cout << "Refined rule after having added new TLside:\n";
      PrintRule(copy);
      av.pNewLexEntry = copy;
      av.NewFeatName = RC.PostulateNewFeature();
      av.Postulated = true;
      std::cout << "Postulating New Feature: " << av.NewFeatName << "\n";
      FillOwnNodeConstraint(av.pValCstr, av.NewFeatName, "+");
      std::cout << "New value constraint created is ";
      PrintConstraint(av.pValCstr);
      AddOwnCopy(copy, av.pValCstr);
      std::cout << "\nAdded to refined lexical entry...\n";
      PrintRule(copy);
      RC.AddRule(copy);
      copy->Release();
      FillOwnNodeConstraint(av.pBlockingCstr, av.NewFeatName, "-");
      std::cout << "Blocking constraint created is ";
      PrintConstraint(av.pBlockingCstr);
      AddOwnCopy(old, av.pBlockingCstr);
      std::cout << "\nAdded to original lexical entry...\n";
      PrintRule(old);
      av.Took("The entry " + IdOf(old) + " " + Side(av.vsSLside) + " -> " + Side(av.vsTLside) +
              " is copied as " + IdOf(copy) + " translating into " + Side(av.vsCTLside) +
              "; the invented feature " + av.NewFeatName + " tells them apart (" +
              av.NewFeatName + " = + on the copy, - on " + IdOf(old) + ").");
    }
    RefineEditGrammar(iv, av);
    return;
  }

  // Neither translation is in the lexicon: a new entry into the corrected
  // word, with the defaults of the category the tree gives the old word.
  std::cout << "[" << av.SLWord << "]->[" << av.TLWord << "] is not in the lexicon\n";
  const POS_TYPE category = iv.tree.getPOSofWord(av.TLWord);
  if (!CanCreateEntry(category, av.TLWord)) {
    RefineEditGrammar(iv, av);
    return;
  }
  auto* entry = new KalLexiconRule(category, RC.USeRuleIDManager(), av.vsSLside, av.vsCTLside);
  std::cout << "Adding default constraints for " << category << " :\n";
  entry->SetConstraintsFromPOS(category);
  PrintRule(entry);
  av.Took("No entry translates " + Side(av.vsSLside) + " into " + Side(av.vsTLside) + " or " +
          Side(av.vsCTLside) + ": the new entry " + IdOf(entry) + " " + Side(av.vsSLside) +
          " -> " + Side(av.vsCTLside) + " takes the default constraints of its category.");
  av.pNewLexEntry = entry;
  RC.AddRule(entry);
  entry->Release();

  av.Check = -1;
  if (m_Run.WriteRuleFile(av.sRefinedLexFileName, true)) {
    m_Engine.ReLoadLex(av.sRefinedLexFileName.c_str());
    std::cout << "Checking refined lattice for the presence of CTL and TL sentences\n";
    av.Check = m_Engine.CheckRefinedLattice(iv.SL, iv.CTL, iv.TL);
    NoteTest(iv, av, "Moving to Grammar Rule Refinements\n");
  }
  switch (av.Check) {
    case 2:
      std::cout << "\n\n"
                << std::string(49, '*') << "\n"
                << "Refinement was successfull. Stopping here :-)\n"
                << std::string(50, '*') << "\n\n\n"
                << "breaking out of the edit action case....\n";
      // Later actions of the instance count positions on the corrected
      // words, so they must see this edit too.
      av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
      return;
    case 1:
      std::cout << "\n\n"
                << std::string(48, '*') << "\n"
                << "Refinement was successfull, but lexical ambiguity increased\n"
                << std::string(50, '*') << "\n\n\n";
      break;
    case 0:
      std::cout << "\n"
                << std::string(48, '*') << "\n"
                << "Moving to Grammar Rule Refinements\n"
                << std::string(48, '*') << "\n\n";
      break;
    default:
      break;
  }
  RefineEditGrammar(iv, av);
}

void RefinementLoop::RefineDelete(InstanceValues& iv, ActionValues& av) {
  auto* act = static_cast<ActionDeleteWord*>(av.pAct);
  KalRuleCollection& RC = m_Run.RC;
  std::cout << "Action type = delete\n";
  av.TLWord = refinementsteps::StringToLower(act->GetDeletedWord());
  av.TLWordPos = act->GetPosDelete();
  std::cout << "Wi: [" << av.TLWord << "]\n"
            << "i is " << av.TLWordPos << "\n";
  av.vsTLside.assign(1, av.TLWord);
  av.pLexEntry = nullptr;

  const Word deleted = WordAt(iv.TempCTLWords, av.TLWordPos);
  for (int a : deleted.alignments) {
    av.SLWordPos = a;
    av.SLWord = WordAt(iv.SLWords, a).value;
    av.vsSLside.push_back(av.SLWord);
    std::cout << "SLWordPos is " << a << " and SLWord is " << av.SLWord << "\n";
    if (KalLexiconRule* entry = LookUpEntry(RC, av)) av.pLexEntry = entry;
    if (av.pLexEntry == nullptr) continue;
    std::cout << "Bifurcating lexical entry extracted\n"
              << "\n";
    KalRule* copy = av.pLexEntry->Bifurcate(RC.USeRuleIDManager());
    if (copy == nullptr) continue;
    std::cout << "Adding an empty string on the TL side\n";
    static_cast<KalLexiconRule*>(copy)->SetTLLexicon(std::vector<std::string>(1, ""));
    PrintRule(copy);
    av.Took("The entry " + IdOf(av.pLexEntry) + " " + Side(av.vsSLside) + " -> " +
            Side(av.vsTLside) + " is copied as " + IdOf(copy) + " with an empty target side.");
    av.pNewLexEntry = copy;
    RC.AddRule(copy);
    copy->Release();
  }
  if (av.sRefinementTaken.empty())
    av.Took("No entry pairs the deleted word with a source word: the lexicon is written as it "
            "was.");
  WriteReloadTest(iv, av, Written::Lexicon, "Moving to Grammar Rule Refinements\n");
  // Later actions of the instance count positions on the corrected words,
  // so they must see the deletion.
  av.pAct->ApplyToWords(iv.SLWords, iv.TempCTLWords);
  std::cout << "DEBUG: Delete case done\n";
}

void RefinementLoop::RefineChangeWordOrder(InstanceValues& iv, ActionValues& av) {
  auto* act = static_cast<ActionChangeWordOrder*>(av.pAct);
  KalRuleCollection& RC = m_Run.RC;
  std::cout << "Action type = cwo\n";
  av.TLWordPos = act->GetOldPos();
  const Word Wi = WordAt(iv.TempCTLWords, av.TLWordPos);
  av.TLWord = Wi.value;
  const int NewPos = act->GetNewPos();
  const Word Wmoved = WordAt(iv.TempCTLWords, NewPos);
  const int Diff = av.TLWordPos - NewPos;
  std::cout << "Wi: [" << av.TLWord << "]\n"
            << "i: " << av.TLWordPos << "\n"
            << "i': " << NewPos << "\n"
            << "Wmoved: [" << Wmoved.value << "]\n"
            << "Word has been moved this many postitions (i-i')= " << Diff << "\n";
  av.vsTLside.assign(1, av.TLWord);
  av.pLexEntry = nullptr;

  for (int a : Wi.alignments) {
    av.SLWordPos = a;
    av.SLWord = WordAt(iv.SLWords, a).value;
    av.vsSLside.push_back(av.SLWord);
    std::cout << "SLWordPos is " << a << " and SLWord is " << av.SLWord << "\n";
    if (KalLexiconRule* entry = LookUpEntry(RC, av)) av.pLexEntry = entry;
    if (av.pLexEntry == nullptr) continue;
    std::cout << "Refining lexical entry extracted\n"
              << "\n";
    KalRule* copy = av.pLexEntry->Bifurcate(RC.USeRuleIDManager());
    if (copy == nullptr) continue;
    av.NewFeatName = RC.PostulateNewFeature();
    av.Postulated = true;
    std::cout << "Postulating New Feature: " << av.NewFeatName << "\n";
    FillOwnNodeConstraint(av.pValCstr, av.NewFeatName, "+");
    std::cout << "New value constraint created is ";
    PrintConstraint(av.pValCstr);
    AddOwnCopy(copy, av.pValCstr);
    std::cout << "\nAdded to refined lexical entry...\n";
    PrintRule(copy);
    av.pNewLexEntry = copy;
    av.Took("The entry " + IdOf(av.pLexEntry) + " " + Side(av.vsSLside) + " -> " +
            Side(av.vsTLside) + " is copied as " + IdOf(copy) + " marked with the invented feature " +
            av.NewFeatName + " = +, and " + IdOf(av.pLexEntry) + " is disabled.");
    RC.AddRule(copy);
    copy->Release();
    av.pLexEntry->SetEnabled(false);
  }
  RefineChangeWordOrderGrammar(iv, av);
}
