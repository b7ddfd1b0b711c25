// refinement/RegressionCheck.h
// After every refinement, the corrections processed so far are translated
// again and classified, so that a refinement that undoes an earlier fix is
// seen at once. Only the corrections a refinement can touch are translated:
// those whose translations used a rule or entry the refinement copied,
// changed or disabled, and those whose source words have entries that
// changed. The others keep their result.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "refinement/RuleFileChanges.h"
#include "rules/CaseMapping.h"

class DavuEngine;

// Results as the engine test gives them.
enum CheckResult {
  kStillWrong = 0,  // the corrected translation is not produced
  kImproved = 1,    // it is, and so is the wrong one
  kFixed = 2,       // it is, and the wrong one is not
};

class RegressionCheck {
 public:
  struct Correction {
    std::string log;  // the log file as the gathering listed it
    std::string SL, TL, CTL;
    int result = kStillWrong;
    // Fixed or improved at some check since it entered; it has regressed
    // when it is neither now.
    bool wasGood = false;
    bool regressed = false;
    // Whether its translations named the rules they used; one that did not
    // is translated again after every refinement.
    bool traced = false;
    std::vector<std::string> usedRules;  // IDs such as "{NP,3}", sorted
    std::vector<std::string> translations;
  };

  struct Counts {
    int fixed = 0;
    int improved = 0;
    int stillWrong = 0;
    int regressed = 0;
  };

  // What one check did.
  struct Outcome {
    Counts counts;
    std::vector<int> newlyRegressed;  // correction numbers, in order
    int translated = 0;               // corrections translated again
    int lost = 0;                     // of those, results a worker did not give
  };

  // `engine` translates (in workers) and normalises sentences.
  RegressionCheck(DavuEngine& engine, int workers);

  // Correction `n` (numbered from 0 in collection order) is reached by the
  // loop; `translations` and `traces` are what its source sentence gave then.
  void Enter(int n, const std::string& log, const std::string& SL, const std::string& TL,
             const std::string& CTL, const std::vector<std::string>& translations,
             const std::vector<std::string>& traces);

  // After a refinement made for correction `current` and tested with result
  // `check` on the translations given: classifies every correction entered
  // so far, translating again those `changes` can touch.
  Outcome AfterRefinement(int current, int check, const std::vector<std::string>& translations,
                          const std::vector<std::string>& traces,
                          const std::vector<RuleChange>& changes);

  const Correction* Get(int n) const;
  Counts Count() const;

  // The rule IDs a translation's tree text names: "(NP,3" and "(DET,1:1"
  // give {NP,3} and {DET,1}.
  static void RulesOfTrace(const std::string& trace, std::set<std::string>& ids);

 private:
  int Classify(const Correction& c, const std::vector<std::string>& translations) const;
  // Sets a correction's translations and the rules they used, keeping the
  // index of rules to corrections up to date.
  void Update(int n, const std::vector<std::string>& translations,
              const std::vector<std::string>& traces);
  // Records a new result; true when it makes the correction regress.
  bool SetResult(Correction& c, int result);
  std::string Key(const std::string& word) const;

  DavuEngine& m_Engine;
  int m_nWorkers;
  CaseMapping m_Upper;
  std::unordered_map<int, Correction> m_Corrections;
  std::vector<int> m_vOrder;  // the corrections entered, in order
  std::unordered_map<std::string, std::set<int>> m_ByRule;
  std::unordered_map<std::string, std::set<int>> m_ByWord;
  std::set<int> m_Untraced;
};
