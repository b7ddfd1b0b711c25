// refinement/RefinementMonitor.cpp
#include "refinement/RefinementMonitor.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

#include "bridge/DavuEngine.h"
#include "corrections/Action.h"
#include "corrections/CICollection.h"
#include "corrections/CorrectionInstance.h"
#include "refinement/RefinementLoop.h"
#include "refinement/WorkerTranslations.h"

namespace {

// Quotes inside the word are not escaped.
std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

// Elapsed and processor time, the latter of this process and of the
// children it has waited for, in milliseconds.
struct Stopwatch {
  // Both clocks start when the stopwatch is made, and each Lap measures from the previous lap.
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = Cpu();
  static double Cpu() {
    double ms = 0;
    // User and system time are summed in milliseconds: 1 s of user time plus 250000 µs of system
    // time gives 1000 + 250 = 1250.
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
      rusage u{};
      getrusage(who, &u);
      ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
  }
  // Each lap writes the elapsed time and then the processor time, each after a space, so laps can
  // be appended to one line.
  void Lap(std::ostream& out) {
    const auto now = std::chrono::steady_clock::now();
    const double c = Cpu();
    out << " " << std::chrono::duration<double, std::milli>(now - wall).count() << " "
        << c - cpu;
    wall = now;
    cpu = c;
  }
};

}  // namespace

// The report goes in the rule file's directory, with the slash kept: "rules/x.gra" gives
// "rules/refine-report.html", while a name with no slash gives the bare name.
std::string ReportFileNameBeside(const std::string& ruleFile) {
  const size_t slash = ruleFile.rfind('/');
  return (slash == std::string::npos ? std::string() : ruleFile.substr(0, slash + 1)) +
         "refine-report.html";
}

// Timing lines are appended to the file named by REFINE_CHECK_TIMES; when that variable is unset
// or empty, no timings are kept.
RefinementMonitor::RefinementMonitor(std::string reportFileName)
    : m_Report(std::move(reportFileName)) {
  if (const char* times = std::getenv("REFINE_CHECK_TIMES"))
    if (*times) m_pTimes = std::make_unique<std::ofstream>(times, std::ios::app);
}

RefinementMonitor::~RefinementMonitor() = default;

// The version check runs before Record, so the first file of each kind is not listed. Each later
// file, together with the changes Record is given, waits in m_vFiles and m_vChanges until the next
// Tested call takes them.
void RefinementMonitor::RuleFileWritten(const std::string& fileName, bool lexicon,
                                        std::string text,
                                        const std::vector<KalRuleCollection::RuleSpan>& spans) {
  RuleFileVersions& versions = lexicon ? m_Lexicon : m_Grammar;
  // The first file of each kind is the base the refinements start from.
  if (versions.HasVersion()) m_vFiles.push_back(fileName);
  versions.Record(fileName, std::move(text), spans, m_vChanges);
}

// An index outside the known logs gives an empty name.
std::string RefinementMonitor::LogOf(int n) const {
  return n >= 0 && static_cast<size_t>(n) < m_vLogs.size() ? m_vLogs[static_cast<size_t>(n)]
                                                           : std::string();
}

// Each case casts on the strength of the type tag; a type outside the switch falls through to
// "unknown action".
std::string RefinementMonitor::DescribeAction(Action* pAct) {
  if (pAct == nullptr) return "unknown action";
  switch (pAct->GetType()) {
    case ADD: {
      auto* a = static_cast<ActionAddWord*>(pAct);
      return "add the word " + Quoted(a->GetAddedWord()) + " at position " +
             std::to_string(a->GetPosAdded());
    }
    case EDIT: {
      auto* a = static_cast<ActionEditWord*>(pAct);
      return "edit the word at position " + std::to_string(a->GetPosEdit()) + " into " +
             Quoted(a->GetEditWord());
    }
    case DELETE: {
      auto* a = static_cast<ActionDeleteWord*>(pAct);
      return "delete the word " + Quoted(a->GetDeletedWord()) + " at position " +
             std::to_string(a->GetPosDelete());
    }
    case CHANGE_WORD_ORDER: {
      auto* a = static_cast<ActionChangeWordOrder*>(pAct);
      return "move the word at position " + std::to_string(a->GetOldPos()) + " to position " +
             std::to_string(a->GetNewPos());
    }
    case ADD_ALIGNMENT: {
      auto* a = static_cast<ActionAddAlignment*>(pAct);
      return "align source word " + std::to_string(a->GetSLWordPos()) + " to word " +
             std::to_string(a->GetNewAlign());
    }
    case CLEAR_ALIGNMENT: {
      auto* a = static_cast<ActionClearAlignment*>(pAct);
      return "remove the alignment of source word " + std::to_string(a->GetSLWordPos()) +
             " to word " + std::to_string(a->GetRemoveAlign());
    }
  }
  return "unknown action";
}

// Every other callback returns early until m_pCheck is created here. The action total skips null
// instances, as Run does.
void RefinementMonitor::LoopStarted(DavuEngine& engine, const CICollection& C) {
  m_pEngine = &engine;
  m_pCheck = std::make_unique<RegressionCheck>(engine, DefaultWorkerCount());
  int actions = 0;
  for (int i = 0; i < C.NumCIs(); ++i)
    if (const CorrectionInstance* ci = C.GetCI(i)) actions += ci->GetNumActions();
  m_Report.SetTotals(C.NumCIs(), actions);
}

// The translations given to Enter are the engine's state before this instance's first refinement;
// Tested later reads them back as the "before" side. Every action is described up front, and a
// null action appears as "unknown action".
void RefinementMonitor::InstanceEntered(int n, const InstanceValues& iv) {
  if (!m_pCheck) return;
  m_nCurrent = n;
  m_nAction = 0;
  m_pCheck->Enter(n, LogOf(n), iv.SL, iv.TL, iv.CTL, m_pEngine->LastTranslations(),
                  m_pEngine->LastTraces());
  std::vector<std::string> actions;
  if (iv.pCI)
    for (int a = 0; a < iv.pCI->GetNumActions(); ++a)
      actions.push_back(DescribeAction(iv.pCI->GetAction(a)));
  m_Report.BeginCorrection(n, LogOf(n), iv.SL, iv.TL, iv.CTL, actions);
}

// Report action numbers count from 1, and the tested flag is reset so that ActionEnded can tell
// whether this action reached Tested.
void RefinementMonitor::ActionStarted(int action, Action* pAct) {
  if (!m_pCheck) return;
  m_nAction = action + 1;
  m_fTestedInAction = false;
  m_Report.BeginAction(m_nCurrent, m_nAction, DescribeAction(pAct));
}

void RefinementMonitor::Tested(const InstanceValues& iv, const ActionValues& av, int version,
                               const char* failureText) {
  if (!m_pCheck) return;
  Stopwatch watch;
  m_fTestedInAction = true;
  RefineReport::Refinement r;
  r.number = ++m_nRefinements;
  r.version = version;
  r.correction = m_nCurrent;
  r.action = m_nAction;
  r.taken = av.sRefinementTaken.empty() ? std::string("(not described)") : av.sRefinementTaken;
  // The vectors are moved out and then cleared, so the next refinement starts from empty lists
  // rather than from the moved-from state.
  r.files = std::move(m_vFiles);
  r.changes = std::move(m_vChanges);
  m_vFiles.clear();
  m_vChanges.clear();
  // Without a recorded correction, before stays empty.
  if (const RegressionCheck::Correction* c = m_pCheck->Get(m_nCurrent)) r.before = c->translations;
  r.after = m_pEngine->LastTranslations();
  r.result = av.Check;
  switch (av.Check) {
    case kFixed: r.message = "Refinement was successfull. Stopping here :-)"; break;
    case kImproved: r.message = "Refinement was successfull, but lexical ambiguity increased"; break;
    default: {
      r.message = failureText ? failureText : "";
      while (!r.message.empty() && r.message.back() == '\n') r.message.pop_back();
    }
  }
  (void)iv;

  // The engine's last translations are those of the CheckRefinedLattice call that has just run for
  // this refinement.
  const RegressionCheck::Outcome outcome = m_pCheck->AfterRefinement(
      m_nCurrent, av.Check, m_pEngine->LastTranslations(), m_pEngine->LastTraces(), r.changes);
  r.counts = outcome.counts;
  r.regressions = outcome.newlyRegressed;
  r.translated = outcome.translated;

  // Standard output is flushed first so that, on a shared terminal, these lines come after the
  // banner text already written.
  std::cout.flush();
  std::cerr << "Regression check after refinement " << r.number << " (version " << version
            << "): fixed " << outcome.counts.fixed << ", improved " << outcome.counts.improved
            << ", still wrong " << outcome.counts.stillWrong << ", regressed "
            << outcome.counts.regressed << "\n";
  for (int n : outcome.newlyRegressed) {
    const RegressionCheck::Correction* c = m_pCheck->Get(n);
    std::cerr << "Regressed after refinement " << r.number << ": "
              << (c ? c->log : std::string()) << " \""
              << RefineReport::TrimRight(c ? c->SL : std::string()) << "\"\n";
  }
  if (outcome.lost > 0)
    std::cerr << "Regression check: " << outcome.lost
              << " corrections could not be translated again and keep their earlier result\n";
  std::cerr.flush();

  // A timing line holds the refinement number, the corrections translated again, one lap for the
  // check (timed from the start of Tested) and one lap for building and writing the report.
  std::ostringstream times;
  if (m_pTimes) {
    times << r.number << " " << outcome.translated;
    watch.Lap(times);
  }
  m_Report.AddRefinement(r, *m_pCheck);
  m_Report.SetCounts(outcome.counts);
  // The page is rewritten after every refinement, so it stays current if the run stops partway.
  m_Report.Write();
  if (m_pTimes) {
    watch.Lap(times);
    *m_pTimes << times.str() << std::endl;
  }
}

void RefinementMonitor::ActionEnded() {
  if (!m_pCheck) return;
  // Alignment actions always end here without a test, so their sections carry this note.
  if (!m_fTestedInAction) m_Report.AddNote("No refinement was written and tested for this action.");
  m_Report.EndAction();
}

void RefinementMonitor::InstanceEnded() {
  if (m_pCheck) m_Report.EndCorrection();
}

// The final counts come from the check itself, and the page is written once more.
void RefinementMonitor::LoopEnded() {
  if (!m_pCheck) return;
  m_Report.SetCounts(m_pCheck->Count());
  m_Report.Write();
}
