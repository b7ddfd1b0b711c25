// refinement/RefineReport.h
// The refinement report: one self-contained HTML page that tells a grammar
// writer what a run did. A summary comes first, then an index of every rule
// the run made, changed or disabled with the refinements behind it, then one
// section per correction log with its actions, and for every refinement the
// rules before and after, the engine's translations before and after, the
// result and the regressions it caused. The page needs no network: styles
// are inline, it has no scripts, and its security policy forbids loading
// anything.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "refinement/RegressionCheck.h"
#include "refinement/RuleFileChanges.h"

class RefineReport {
 public:
  // One refinement that was written, loaded and tested.
  struct Refinement {
    int number = 0;      // counted from 1 over the run
    int version = 0;     // the version number of its rule files
    int correction = 0;  // the correction it was made for, from 0
    int action = 0;      // the action, from 1
    std::string taken;   // what the refinement did, in words
    std::vector<std::string> files;  // the rule files written for it
    std::vector<RuleChange> changes;
    std::vector<std::string> before;  // the correction's translations before
    std::vector<std::string> after;   // and after it
    int result = 0;                   // 0, 1 or 2
    std::string message;              // the transcript's words for the result
    RegressionCheck::Counts counts;   // the check after it
    std::vector<int> regressions;     // corrections it made regress
    int translated = 0;               // corrections the check translated again
  };

  explicit RefineReport(std::string fileName) : m_FileName(std::move(fileName)) {}

  const std::string& FileName() const { return m_FileName; }

  void SetTotals(int corrections, int actions) {
    m_nCorrections = corrections;
    m_nActions = actions;
  }
  // A correction log reached by the loop, with the words of each action.
  void BeginCorrection(int n, const std::string& log, const std::string& SL, const std::string& TL,
                       const std::string& CTL, const std::vector<std::string>& actions);
  void BeginAction(int n, int action, const std::string& description);
  void AddRefinement(const Refinement& r, const RegressionCheck& check);
  // A paragraph in the section open now.
  void AddNote(const std::string& text);
  void EndAction();
  void EndCorrection();
  void SetCounts(const RegressionCheck::Counts& counts) { m_Counts = counts; }

  // The whole page as it stands.
  std::string Render() const;
  // Writes the page whole: to a file beside the target, then renamed over
  // it. False, after a message on the error stream, when that fails.
  bool Write() const;

  static std::string Escape(const std::string& text);
  // The text without trailing white space: the loop's sentences end in a
  // blank.
  static std::string TrimRight(std::string text);
  // The lines of `after` against those of `before`, each marked as kept,
  // removed or added, in HTML.
  static std::string LineDiff(const std::string& before, const std::string& after);

 private:
  // The page is the head (the summary and the rule index), the sections of
  // the corrections, and the tail that closes what is open.
  std::string RenderHead() const;
  std::string RenderTail() const;

  std::string m_FileName;
  int m_nCorrections = 0;
  int m_nActions = 0;
  int m_nCorrectionsSeen = 0;
  int m_nActionsSeen = 0;
  int m_nRefinements = 0;
  int m_nResults[3] = {0, 0, 0};
  RegressionCheck::Counts m_Counts;
  // Every regression so far: correction, the refinement that caused it.
  std::vector<std::pair<int, int>> m_vRegressions;
  std::map<int, std::string> m_LogOf;  // correction -> log file
  // The rule index: one rendered row per rule, redone when it changes again.
  struct RuleRow {
    std::string where;  // file and line in the latest files
    std::vector<std::string> by;  // one link per refinement
  };
  std::map<std::string, RuleRow> m_Rules;
  std::string m_Body;
  int m_nOpen = 0;  // sections opened in m_Body and not yet closed
  mutable bool m_fWriteFailed = false;  // said once, not after every refinement
};
