// refinement/RefinementMonitor.h
// Watches a run of the refinement loop for the grammar writer: keeps every
// rule file written, checks after each refinement whether earlier
// corrections still come out right (one line of counts on the error stream,
// then one line per correction that regressed), and keeps the refinement
// report beside the refined files up to date. It writes nothing to
// standard output and changes nothing the loop does.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "refinement/RefineReport.h"
#include "refinement/RegressionCheck.h"
#include "refinement/RuleFileChanges.h"
#include "rules/KalRuleCollection.h"

class Action;
class CICollection;
class DavuEngine;
struct ActionValues;
struct InstanceValues;

class RefinementMonitor {
 public:
  // The report goes to `reportFileName`.
  explicit RefinementMonitor(std::string reportFileName);
  ~RefinementMonitor();

  // A rule file was written whole: `text` is what it holds and `spans`
  // where each rule lies in it.
  void RuleFileWritten(const std::string& fileName, bool lexicon, std::string text,
                       const std::vector<KalRuleCollection::RuleSpan>& spans);

  // The log file of each correction, in collection order.
  void SetLogFileNames(std::vector<std::string> names) { m_vLogs = std::move(names); }

  // The loop's progress. `engine` is the engine the loop refines; the check
  // translates with it in worker processes.
  void LoopStarted(DavuEngine& engine, const CICollection& C);
  // Correction `n` is reached; the engine has just translated its source
  // sentence.
  void InstanceEntered(int n, const InstanceValues& iv);
  void ActionStarted(int action, Action* pAct);
  // A refinement was written, loaded and tested with result av.Check;
  // `failureText` is what the transcript says for a result of 0.
  void Tested(const InstanceValues& iv, const ActionValues& av, int version,
              const char* failureText);
  void ActionEnded();
  void InstanceEnded();
  void LoopEnded();

  // "the word ..." descriptions of an action, as the report lists them.
  static std::string DescribeAction(Action* pAct);

 private:
  std::string LogOf(int n) const;

  DavuEngine* m_pEngine = nullptr;
  std::unique_ptr<RegressionCheck> m_pCheck;
  RefineReport m_Report;
  RuleFileVersions m_Lexicon{true};
  RuleFileVersions m_Grammar{false};
  // Changes and files written since the last test.
  std::vector<RuleChange> m_vChanges;
  std::vector<std::string> m_vFiles;
  std::vector<std::string> m_vLogs;
  // With REFINE_CHECK_TIMES naming a file: one line per refinement with the
  // number of corrections translated again, then the elapsed and processor
  // milliseconds (this process and its workers) of the check and of writing
  // the report. For measuring runs; nothing else reads it.
  std::unique_ptr<std::ofstream> m_pTimes;
  int m_nCurrent = -1;
  int m_nAction = 0;
  bool m_fTestedInAction = false;
  int m_nRefinements = 0;
};

// The report's place: "refine-report.html" in the directory of `ruleFile`.
std::string ReportFileNameBeside(const std::string& ruleFile);
