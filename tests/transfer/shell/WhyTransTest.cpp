// tests/transfer/shell/WhyTransTest.cpp
// whytrans on the bundled example, run through the engine shell as a grammar
// writer runs it, against explanations written out by hand from the rule
// files; and the engine left as it was by every explanation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StoreSnapshot.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/explain.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;

const std::string kShell = std::string(REFINE_BIN_DIR) + "/transfer-engine";
const std::string kExample = std::string(REFINE_TEST_SRC) + "/../../examples/example";
const std::string kExpected = std::string(REFINE_TEST_SRC) + "/data/whytrans/";

// Rule IDs in lower case, so that the fail list and the filters find them.
const std::string kSetup =
    "normalizecase lower\ntopnode s\nloadgra grammar.trf\nloadgra lexicon.trf\n";

// The session's output after the lines of the set-up.
std::string AfterSetup(const std::string& out) {
  const std::string last = "Loading rule file lexicon.trf with 71 rules added\n";
  const std::size_t at = out.find(last);
  return at == std::string::npos ? "set-up failed:\n" + out : out.substr(at + last.size());
}

struct Case {
  const char* name;
  const char* commands;
  const char* expected;  // file under data/whytrans
};

TEST(WhyTrans, ExplainsTheExampleAsWorkedOutByHand) {
  const std::vector<Case> cases = {
      {"complete translation", "whytrans the old man lives in the small house\n", "complete.txt"},
      {"failing agreement", "whytrans the dogs sleeps\n", "agreement.txt"},
      {"unknown word", "whytrans the dog xyzzy\n", "unknown.txt"},
      {"fail-listed rule", "addfail np,2\nwhytrans the dog sleeps\n", "faillist.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunProgram(kShell, {"transfer-engine"}, kExample, kSetup + c.commands);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(AfterSetup(r.out), ReadFile(kExpected + c.expected));
  }
}

TEST(WhyTrans, WithoutASentencePrintsItsUsage) {
  const RunResult r = RunProgram(kShell, {"transfer-engine"}, kExample, kSetup + "whytrans\n");
  EXPECT_EQ(AfterSetup(r.out), "Usage: whytrans sentence\n");
}

// The one-time filter is named with the rule it lets through.
TEST(WhyTrans, NamesTheFilterThatKeepsARuleOut) {
  const RunResult r = RunProgram(kShell, {"transfer-engine"}, kExample,
                                 kSetup + "addfilter np,3\nwhytrans the dog sleeps\n");
  EXPECT_EQ(AfterSetup(r.out),
            "Rule filter for np index 3\n"
            "whytrans: the dog sleeps\n"
            "no complete translation\n"
            "complete parse: s over words 1-3 \"the dog sleeps\"\n"
            "transfer rule np,2 (grammar.trf:29) over words 1-2 \"the dog\" is kept out by the "
            "one-time filter np,3\n");
}

// The target side: the same one-word sentence through three one-rule
// grammars, each failing at another stage with plural against singular.
TEST(WhyTrans, NamesTheFailingTransferGenerationAndLexicalEquations) {
  struct TargetCase {
    const char* grammar;
    const char* explanation;
  };
  const std::vector<TargetCase> cases = {
      {"transfer-fails.trf",
       "transfer equations of S,1 (transfer-fails.trf:1) fail over words 1-1 \"dogs\"\n"
       "  failing equation: ((Y0 num) = (X1 agr num))\n"
       "  clash: (Y0 num) is sg, (X1 agr num) is pl\n"},
      {"generation-fails.trf",
       "generation equations of S,1 (generation-fails.trf:1) fail over words 1-1 \"dogs\"\n"
       "  failing equation: ((Y1 agr num) = sg)\n"
       "  clash: (Y1 agr num) is pl, the equation wants sg\n"},
      {"no-target-word.trf",
       "no target word for N from word 1 \"dogs\"\n"
       "transfer equations of N,1 (no-target-word.trf:10) fail\n"
       "  failing equation: ((Y0 agr num) = sg)\n"
       "  clash: (Y0 agr num) is pl, the equation wants sg\n"},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.grammar);
    const RunResult r = RunProgram(kShell, {"transfer-engine"}, kExpected,
                                   std::string("loadgra ") + c.grammar + "\nwhytrans dogs\n");
    EXPECT_EQ(r.out, std::string("Loading rule file ") + c.grammar + " with 2 rules added\n" +
                         "whytrans: dogs\n"
                         "no complete translation\n"
                         "complete parse: S over words 1-1 \"dogs\"\n" +
                         c.explanation);
  }
}

// Everything a translation can change: the store, the lexicon index, the
// unknown-word record, the chart of the last sentence and the debug lists.
std::string EngineState(const TransferEngine& e) {
  std::string s = testsupport::Snapshot(e);
  for (const auto& [word, text] : e.lexiconfiledb) s += "index " + word + "\n";
  for (const auto& [cat, heads] : e.poslexicondb)
    s += "pos " + cat + " " + std::to_string(heads.size()) + "\n";
  for (const auto& [word, count] : e.unknowns) s += "unknown " + word + "\n";
  for (const auto& id : e.rulefaillist) s += "fail " + id + "\n";
  for (const auto& [name, index] : e.rulefilters) s += "filter " + name + "\n";
  s += "chart " + std::to_string(e.constituents.size()) + " " + std::to_string(e.arcs.size()) +
       " " + std::to_string(e.topparse) + " " + std::to_string(e.treefs.size()) + "\n";
  s += std::to_string(e.parsedebug) + std::to_string(e.transferdebug) + e.toprule + "\n";
  return s;
}

TEST(WhyTrans, LeavesTheEngineAsItWas) {
  TransferEngine e;
  e.processCommand("normalizecase lower");
  e.processCommand("topnode s");
  e.processCommand("loadgra " + kExample + "/grammar.trf");
  // The lexicon through the index: whytrans loads entries from it, and
  // must put them back.
  e.processCommand("loadlex " + kExample + "/lexicon.trf");
  e.processCommand("addfilter np,3");
  e.processCommand("parsedebug off");
  std::vector<std::string> unused;
  e.translate("the red car sleeps", unused);  // the chart of the last sentence
  const std::string before = EngineState(e);
  for (const char* sentence :
       {"the dog sleeps", "the dogs sleeps", "the dog xyzzy", "she reads the red books", "xyzzy"}) {
    SCOPED_TRACE(sentence);
    explainTranslation(e, sentence);
    EXPECT_EQ(EngineState(e), before);
  }
  // And the next translation is what it would have been.
  std::vector<std::string> translations;
  e.processCommand("rmfilter np,3");
  EXPECT_EQ(e.translate("the dog sleeps", translations), 1);
}

// A rule read again through the rule-text cache keeps the line it stands on
// in the file read now, not the one of the text it was taken down from.
TEST(WhyTrans, RulesKeepTheirLinesThroughReloads) {
  testsupport::TempDir dir;
  const std::string rule = "{N,1}\nN::N |: [\"dog\"] -> [\"perro\"]\n(\n(x1::y1)\n)\n\n";
  const std::string other = "{N,2}\nN::N |: [\"cat\"] -> [\"gato\"]\n(\n(x1::y1)\n)\n\n";
  TransferEngine e;
  const std::string file = dir.write("lex.trf", rule + other);
  for (int load = 0; load < 3; ++load) e.processCommand("reloadgra " + file);
  // The same texts, one comment line further down and in the other order.
  dir.write("lex.trf", "; moved\n" + other + rule);
  for (int load = 0; load < 2; ++load) {
    e.processCommand("reloadgra " + file);
    ASSERT_EQ(e.rulelookup.count("N,1"), 1u);
    EXPECT_EQ(e.rules[e.rulelookup["N,1"]]->line, 8);
    EXPECT_EQ(e.rules[e.rulelookup["N,2"]]->line, 2);
    EXPECT_EQ(e.rules[e.rulelookup["N,2"]]->file, file);
  }
}

}  // namespace
