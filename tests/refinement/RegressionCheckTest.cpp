// tests/refinement/RegressionCheckTest.cpp
// The parts of the regression check and the report: which rules a
// translation used, which rules a new version of a rule file changed and
// where, which earlier corrections a refinement reaches and how they are
// classified, and the line diff the report shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/RefineReport.h"
#include "refinement/RegressionCheck.h"
#include "refinement/RuleFileChanges.h"
#include "refinement/WorkerTranslations.h"
#include "rules/KalRuleCollection.h"
#include "tests/bridge/ScriptedDavu.h"
#include "tests/support/RunProgram.h"

namespace {

using testsupport::TempDir;

TEST(RegressionCheck, ReadsTheRulesATranslationUsed) {
  struct Case {
    const char* trace;
    std::set<std::string> ids;
  };
  const Case kCases[] = {
      {"((S,1 (NP,3 (DET,1:1 'EL') (N,3:3 'GATO') (ADJ,5:2 'NEGRO') ) (VP,1 (V,9:4 'DUERME') ) ) )",
       {"{S,1}", "{NP,3}", "{DET,1}", "{N,3}", "{ADJ,5}", "{VP,1}", "{V,9}"}},
      // A leaf standing for two words; rules without source positions.
      {"((S,1 (NP,8 'EL GATO') (V,1 'DUERME') ) )", {"{S,1}", "{NP,8}", "{V,1}"}},
      // Parentheses inside quoted words, literals and malformed labels name
      // no rule.
      {"((PUNCT,2:1 '(') (LITERAL ')') (X,a 'Y') (,3 'Z') )", {"{PUNCT,2}"}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    std::set<std::string> ids;
    RegressionCheck::RulesOfTrace(c.trace, ids);
    EXPECT_EQ(c.ids, ids) << c.trace;
  }
}

// A grammar of three rules written, changed and written again: one rule
// gains a constraint, one is disabled, one is copied. Lines are those of the
// two written texts, counted by hand.
TEST(RuleFileVersions, TellsWhichRulesChangedAndWhere) {
  TempDir dir;
  const std::string file = dir.write("g.trf",
                                     "{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n  (X1::Y1)  (X2::Y2)\n)\n"
                                     "{NP,1}\nNP::NP : [N] -> [N]\n(\n  (X1::Y1)\n)\n"
                                     "{NP,2}\nNP::NP : [DET N] -> [DET N]\n(\n  (X1::Y1)  (X2::Y2)\n)\n");
  KalRuleCollection rc;
  testing::internal::CaptureStdout();
  rc.AddFromFile(file);
  testing::internal::GetCapturedStdout();

  RuleFileVersions versions(false);
  std::vector<RuleChange> changes;
  auto write = [&](const std::string& name) {
    std::ostringstream os;
    std::vector<KalRuleCollection::RuleSpan> spans;
    rc.OutputGrammar(os, spans);
    versions.Record(name, os.str(), spans, changes);
    return os.str();
  };
  write("g-ID.trf");
  EXPECT_TRUE(changes.empty());
  // The same rules again: nothing changed.
  write("g-REFINED-1.trf");
  EXPECT_TRUE(changes.empty());

  KalRule* s = rc.GetRule(KalRuleID(POS_TYPE_S, 1));
  s->AddConstraint("(y1 agr) = (y2 agr)");
  rc.GetRule(KalRuleID(POS_TYPE_NP, 1))->SetEnabled(false);
  KalRule* copy = rc.GetRule(KalRuleID(POS_TYPE_NP, 2))->Bifurcate(rc.USeRuleIDManager());
  rc.AddRule(copy);
  copy->Release();
  const std::string after = write("g-REFINED-2.trf");

  // ";F:0", then {S,1} on lines 2-7 (one line longer), {NP,1} disabled on
  // 8-13, {NP,2} on 14-18 and the copy {NP,3} from line 19.
  ASSERT_EQ(3u, changes.size()) << after;
  EXPECT_EQ(RuleChange::Changed, changes[0].kind);
  EXPECT_EQ("{S,1}", changes[0].id);
  EXPECT_EQ("g-REFINED-1.trf", changes[0].beforeFile);
  EXPECT_EQ(2, changes[0].beforeLine);
  EXPECT_EQ(2, changes[0].afterLine);
  EXPECT_EQ("{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n  (X1::Y1)  (X2::Y2)\n)\n",
            changes[0].beforeText);
  EXPECT_EQ(
      "{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n  (X1::Y1)  (X2::Y2)\n  ((y1 agr) = (y2 agr))\n)\n",
      changes[0].afterText);

  EXPECT_EQ(RuleChange::Disabled, changes[1].kind);
  EXPECT_EQ("{NP,1}", changes[1].id);
  EXPECT_EQ(7, changes[1].beforeLine);
  EXPECT_EQ(8, changes[1].afterLine);
  EXPECT_EQ(0u, changes[1].afterText.rfind(";D:\n;{NP,1}\n", 0)) << changes[1].afterText;

  EXPECT_EQ(RuleChange::Added, changes[2].kind);
  EXPECT_EQ("{NP,3}", changes[2].id);
  EXPECT_EQ("{NP,2}", changes[2].parentId);
  EXPECT_EQ("", changes[2].beforeFile);
  EXPECT_EQ("g-REFINED-2.trf", changes[2].afterFile);
  EXPECT_EQ(19, changes[2].afterLine);
  EXPECT_FALSE(changes[2].lexical);
}

TEST(RuleFileVersions, LexicalChangesCarryTheirSourceWords) {
  TempDir dir;
  const std::string file =
      dir.write("l.trf", "{N,1}\nN::N |: [\"black cat\"] -> [\"gato negro\"]\n(\n  (X1::Y1)\n)\n");
  KalRuleCollection rc;
  testing::internal::CaptureStdout();
  rc.AddFromFile(file);
  testing::internal::GetCapturedStdout();
  RuleFileVersions versions(true);
  std::vector<RuleChange> changes;
  auto write = [&] {
    std::ostringstream os;
    std::vector<KalRuleCollection::RuleSpan> spans;
    rc.OutputLexicon(os, spans);
    versions.Record("l.trf", os.str(), spans, changes);
  };
  write();
  rc.GetRule(KalRuleID(POS_TYPE_NOUN, 1))->AddConstraint("(y0 feat_0) = -");
  write();
  ASSERT_EQ(1u, changes.size());
  EXPECT_TRUE(changes[0].lexical);
  EXPECT_EQ((std::vector<std::string>{"black", "cat"}), changes[0].sourceWords);
}

// Scripted translations: two sentences whose trees name their rules.
class CheckFixture : public testing::Test {
 protected:
  void Script(const std::string& sl, const std::string& translation, const std::string& trace) {
    davu.script[sl] = {{translation, trace}};
  }
  RegressionCheck::Outcome After(int current, int check, const std::string& translation,
                                 const std::string& trace, const std::vector<RuleChange>& changes) {
    return check_.AfterRefinement(current, check, {translation}, {trace}, changes);
  }
  static RuleChange Change(RuleChange::Kind kind, const std::string& id,
                           const std::string& parent = "",
                           const std::vector<std::string>& words = {}) {
    RuleChange c;
    c.kind = kind;
    c.id = id;
    c.parentId = parent;
    c.lexical = !words.empty();
    c.sourceWords = words;
    return c;
  }

  ScriptedDavu davu{"/nonexistent/init.txt"};
  RegressionCheck check_{davu, 2};
};

const char kCatTree[] = "((S,1 (NP,3 (N,1:2 'GATO') (ADJ,5:1 'NEGRO') ) ) )";
const char kCatFixedTree[] = "((S,1 (NP,4 (ADJ,5:1 'NEGRO') (N,1:2 'GATO') ) ) )";
const char kDogTree[] = "((S,1 (NP,1 (N,2:1 'PERRO') ) ) )";

// A refinement that changes a rule a correction used reaches it: translated
// again, it is found to have lost its fix. Corrections it does not reach
// keep their result untranslated, and the translating happens in workers, so
// this process's engine translates nothing.
TEST_F(CheckFixture, TranslatesOnlyWhatARefinementReachesAndFindsRegressions) {
  check_.Enter(0, "logs/1.log", "black cat", "GATO NEGRO", "negro gato", {"GATO NEGRO"},
               {kCatTree});
  check_.Enter(1, "logs/2.log", "dog", "PERRO", "can", {"PERRO"}, {kDogTree});
  EXPECT_EQ(kStillWrong, check_.Get(0)->result);

  // Refinement for correction 0: a copy of {NP,3}; the dog used no NP,3.
  RegressionCheck::Outcome o =
      After(0, kFixed, "NEGRO GATO", kCatFixedTree, {Change(RuleChange::Added, "{NP,4}", "{NP,3}")});
  EXPECT_EQ(0, o.translated);
  EXPECT_TRUE(o.newlyRegressed.empty());
  EXPECT_EQ(1, o.counts.fixed);
  EXPECT_EQ(1, o.counts.stillWrong);

  // Refinement for correction 1 disables {NP,4}, which the cat's fix uses:
  // the cat is translated again and comes out wrong.
  Script("black cat", "GATO NEGRO", kCatTree);
  davu.asked.clear();
  o = After(1, kStillWrong, "PERRO", kDogTree, {Change(RuleChange::Disabled, "{NP,4}")});
  EXPECT_EQ(1, o.translated);
  EXPECT_EQ(0, o.lost);
  EXPECT_EQ(std::vector<int>{0}, o.newlyRegressed);
  EXPECT_EQ(1, o.counts.regressed);
  EXPECT_EQ(1, o.counts.stillWrong);
  EXPECT_EQ(0, o.counts.fixed);
  EXPECT_TRUE(check_.Get(0)->regressed);
  EXPECT_EQ(std::vector<std::string>{"GATO NEGRO"}, check_.Get(0)->translations);
  EXPECT_TRUE(davu.asked.empty()) << "translated in this process";

  // A regressed correction is reported once; it stays regressed while wrong.
  o = After(1, kStillWrong, "PERRO", kDogTree, {Change(RuleChange::Changed, "{NP,3}")});
  EXPECT_EQ(1, o.translated);
  EXPECT_TRUE(o.newlyRegressed.empty());
  EXPECT_EQ(1, o.counts.regressed);

  // An entry of one of its source words changed: the dog is translated
  // again, the cat is not.
  Script("dog", "CAN", kDogTree);
  o = After(0, kStillWrong, "GATO NEGRO", kCatTree,
            {Change(RuleChange::Changed, "{N,7}", "", {"Dog"})});
  EXPECT_EQ(1, o.translated);
  EXPECT_EQ(kFixed, check_.Get(1)->result);
  EXPECT_EQ(1, o.counts.fixed);
  EXPECT_EQ(1, o.counts.regressed);
}

// Without rule IDs in its trees nothing tells which refinements reach a
// correction, so every refinement translates it again.
TEST_F(CheckFixture, CorrectionsWithoutRuleNamesAreAlwaysTranslatedAgain) {
  check_.Enter(0, "a.log", "she sleeps", "ELLA DUERME", "duerme", {}, {});
  check_.Enter(1, "b.log", "he sleeps", "EL DUERME", "duerme", {"EL DUERME"}, {"((S,2 (V,1:2 'EL DUERME') ) )"});
  Script("she sleeps", "DUERME", "");
  Script("he sleeps", "DUERME", "");
  const RegressionCheck::Outcome o = After(1, kStillWrong, "EL DUERME", "", {});
  EXPECT_EQ(1, o.translated);
  EXPECT_EQ(kFixed, check_.Get(0)->result);
}

// A worker that dies takes its results with it: the corrections it had keep
// their earlier result, the others are classified as usual.
class DyingDavu : public ScriptedDavu {
 public:
  DyingDavu() : ScriptedDavu("/nonexistent/init.txt") {}

 protected:
  int EngineTranslate(const std::string& SL, std::vector<std::string>& translations,
                      std::vector<std::string>& traces) override {
    if (SL == "crash") _exit(3);
    return ScriptedDavu::EngineTranslate(SL, translations, traces);
  }
};

TEST(RegressionCheckWorkers, ALostWorkerLeavesItsCorrectionsAsTheyWere) {
  DyingDavu davu;
  RegressionCheck check(davu, 2);
  check.Enter(0, "a.log", "crash", "X", "Y", {"Y"}, {"((S,1 'Y') )"});
  check.Enter(1, "b.log", "fine", "X", "Y", {"X"}, {"((S,1 'X') )"});
  check.Enter(2, "c.log", "other", "P", "Q", {"P"}, {"((T,1 'P') )"});
  davu.script["fine"] = {{"Y", "((S,1 'Y') )"}};
  const RegressionCheck::Outcome o =
      check.AfterRefinement(2, kStillWrong, {"P"}, {"((T,1 'P') )"}, {[] {
                              RuleChange c;
                              c.id = "{S,1}";
                              return c;
                            }()});
  EXPECT_EQ(2, o.translated);
  EXPECT_EQ(1, o.lost);
  EXPECT_EQ(kFixed, check.Get(0)->result);
  EXPECT_EQ(kFixed, check.Get(1)->result);
  EXPECT_EQ(2, o.counts.fixed);
  EXPECT_EQ(1, o.counts.stillWrong);
}

// Notes in a file every sentence the workers translate, since what they
// record in their own copy of the wrapper never comes back.
class LoggingDavu : public ScriptedDavu {
 public:
  explicit LoggingDavu(std::string log)
      : ScriptedDavu("/nonexistent/init.txt"), m_Log(std::move(log)) {}

 protected:
  int EngineTranslate(const std::string& SL, std::vector<std::string>& translations,
                      std::vector<std::string>& traces) override {
    const int fd = open(m_Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line = SL + "\n";
    if (fd >= 0) {
      EXPECT_EQ(static_cast<ssize_t>(line.size()), write(fd, line.data(), line.size()));
      close(fd);
    }
    return ScriptedDavu::EngineTranslate(SL, translations, traces);
  }

 private:
  std::string m_Log;
};

// Corrections of the same source sentence are reached together; the
// sentence is translated once and every one of them is classified on it.
TEST(RegressionCheckWorkers, ASentenceSharedByCorrectionsIsTranslatedOnce) {
  TempDir dir;
  LoggingDavu davu(dir.file("asked.txt"));
  RegressionCheck check(davu, 2);
  const char kTree[] = "((S,1 'X') )";
  check.Enter(0, "a.log", "same words ", "X", "Y", {"X"}, {kTree});
  check.Enter(1, "b.log", "same words ", "X", "Z", {"X"}, {kTree});
  check.Enter(2, "c.log", "other words", "X", "Y", {"X"}, {kTree});
  check.Enter(3, "d.log", "fourth", "P", "Q", {"P"}, {"((T,1 'P') )"});
  davu.script["same words"] = {{"Y", kTree}};
  davu.script["other words"] = {{"X", kTree}};
  RuleChange change;
  change.id = "{S,1}";
  const RegressionCheck::Outcome o =
      check.AfterRefinement(3, kStillWrong, {"P"}, {"((T,1 'P') )"}, {change});
  EXPECT_EQ(3, o.translated);
  EXPECT_EQ(kFixed, check.Get(0)->result);
  EXPECT_EQ(kStillWrong, check.Get(1)->result);
  EXPECT_EQ(kStillWrong, check.Get(2)->result);
  EXPECT_EQ(std::vector<std::string>{"Y"}, check.Get(1)->translations);
  EXPECT_EQ("same words \nother words\n", testsupport::ReadFile(dir.file("asked.txt")));
}

// Workers that die on some sentences lose those alone: every other sentence,
// before or after them in the same worker's run, comes back in its place.
TEST(RegressionCheckWorkers, AWorkerDyingLosesOnlyTheSentenceItWasOn) {
  DyingDavu davu;
  std::vector<std::string> sentences;
  for (int i = 0; i < 70; ++i) {
    const std::string sl = i == 0 || i == 5 || i == 6 || i == 40 || i == 69
                               ? "crash"
                               : "s" + std::to_string(i);
    sentences.push_back(sl);
    davu.script[sl] = {{"T" + std::to_string(i), "((S,1 'T') )"}};
  }
  for (int workers : {1, 2, 3}) {
    const std::vector<WorkerTranslation> got = TranslateInWorkers(davu, sentences, workers);
    ASSERT_EQ(sentences.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (sentences[i] == "crash") {
        EXPECT_FALSE(got[i].done) << i;
        continue;
      }
      EXPECT_TRUE(got[i].done) << i << " with " << workers << " workers";
      EXPECT_EQ(std::vector<std::string>{"T" + std::to_string(i)}, got[i].translations) << i;
    }
  }
  EXPECT_TRUE(davu.asked.empty()) << "translated in this process";
}

TEST(RefineReport, DiffsRuleLines) {
  EXPECT_EQ(
      "<div class=\"same\">  {NP,2}</div><div class=\"del\">- (X1::Y1)</div>"
      "<div class=\"ins\">+ (X1::Y2)</div><div class=\"same\">  )</div>"
      "<div class=\"ins\">+ ((y1 f) =c &lt;+&gt;)</div>",
      RefineReport::LineDiff("{NP,2}\n(X1::Y1)\n)\n", "{NP,2}\n(X1::Y2)\n)\n((y1 f) =c <+>)\n"));
  EXPECT_EQ("<div class=\"ins\">+ a</div>", RefineReport::LineDiff("", "a\n"));
}

}  // namespace
