// tests/refinement/RefinementCasesTest.cpp
// The refining action types run through the refinement loop on one small
// grammar and lexicon (data/cases). The refined files are compared whole
// with texts worked out by hand: the fixture with the rules each case
// changes or adds. The engine's answers are canned, so that each test result
// is the one the case needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/DavuEngine.h"
#include "corrections/CICollection.h"
#include "corrections/CorrectionInstance.h"
#include "refinement/RefinementLoop.h"
#include "refinement/Refiner.h"
#include "rules/KalRuleCollection.h"

namespace {

const std::string kData = REFINE_TEST_SRC "/data/cases/";
const std::string kSep = "------------------------------------------------\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path + ">";
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

// A rule file with rule texts replaced: each key names the ID line of a rule
// of `file`, whose text (up to the next ID line or disabled marker) becomes
// the value; a value may hold further rules that follow it. `features` is the
// invented-feature counter of the first line.
std::string Expected(const std::string& file, int features,
                     const std::map<std::string, std::string>& changes) {
  std::istringstream in(ReadFile(kData + file));
  std::string out, line;
  bool skipping = false;
  std::getline(in, line);  // the counter line
  out = ";F:" + std::to_string(features) + "\n";
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '{') {
      auto it = changes.find(line);
      skipping = it != changes.end();
      if (skipping) out += it->second;
    }
    if (!skipping) out += line + "\n";
  }
  return out;
}

// The engine's answers are fixed: every sentence translates into
// `translations`, with an empty tree text each.
class CannedEngine : public DavuEngine {
 public:
  CannedEngine() : DavuEngine("/nonexistent/refine-cases-init.txt") {}
  std::vector<std::string> translations;

 protected:
  int EngineTranslate(const std::string&, std::vector<std::string>& out,
                      std::vector<std::string>& traces) override {
    out = translations;
    traces.assign(out.size(), "");
    return static_cast<int>(out.size());
  }
  std::string EngineBestPartial() override { return ""; }
};

std::string LogText(const std::string& sl, const std::string& tl, const std::string& blocks) {
  return "Emendo correction log\nsubmit = FIX TRANSLATION\nsl = " + sl + "\ntl1 = " + tl +
         "\ntl1-al = \nSource sentence: \"" + sl + "\"\nTranslation: \"" + tl + "\"\n" + blocks +
         kSep + "Final Sentences\n";
}
std::string Edit(const std::string& from, const std::string& to, const std::string& clue = "") {
  return kSep + "Current Word Edited\n\"" + from + "\" \"" + to + "\"\n" +
         (clue.empty() ? "" : "----------\nClueWord: " + clue + "\n");
}
std::string Trash(const std::string& word) { return kSep + "Move to Trash\n\"" + word + "\"\n"; }
std::string Moved(const std::string& before, const std::string& after) {
  return kSep + "Word has moved\nBefore: " + before + " *\nAfter: " + after + " *\n";
}
std::string NewWord(const std::string& word, const std::string& before, const std::string& after) {
  return kSep + "New word created\n\"" + word + "\"\n" + Moved(before, after);
}
std::string Link(const std::string& sl, const std::string& ctl) {
  return kSep + "Manual alignment change\n\"" + sl + "\" \"" + ctl + "\"\n";
}

class RefinementCases : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/refine-cases-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    run.sGivenLexFileName = dir + "/lexicon.trf";
    run.sGivenGramFileName = dir + "/grammar.trf";
    testing::internal::CaptureStdout();
    run.RC.AddFromFile(kData + "grammar.trf");
    run.RC.AddFromFile(kData + "lexicon.trf");
    run.RC.AssignIDsToNonIDRules();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    for (const char* name : {"lexicon", "grammar"})
      for (int v = 1; v <= 3; ++v)
        std::remove((dir + "/" + name + "-REFINED-" + std::to_string(v) + ".trf").c_str());
    std::remove(dir.c_str());
  }

  // Runs the loop over one correction log whose translation has the tree
  // `treeText`; keeps the transcript and the error stream.
  void Refine(const std::string& log, const std::string& treeText) {
    ParseTree tree;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    tree.ProcessCStructureIntoTree(treeText);
    CorrectionInstance* ci = CorrectionInstanceFactory::createCI();
    ci->LoadFromLogText(log, &tree);
    CICollection collection;
    collection.AddCI(ci);
    ci->Release();
    RefinementLoop(run, engine).Run(collection);
    transcript = testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
  }

  std::string Lexicon(int v) {
    return ReadFile(dir + "/lexicon-REFINED-" + std::to_string(v) + ".trf");
  }
  std::string Grammar(int v) {
    return ReadFile(dir + "/grammar-REFINED-" + std::to_string(v) + ".trf");
  }
  bool Says(const std::string& text) const { return transcript.find(text) != std::string::npos; }
  std::string RuleText(POS_TYPE pos, int n) {
    std::ostringstream os;
    if (KalRule* rule = run.RC.GetRule(KalRuleID(pos, n))) rule->output(os);
    return os.str();
  }

  std::string dir;
  Refiner run;
  CannedEngine engine;
  std::string transcript;
  std::string errors;
};

}  // namespace

// The deleted word's entry is bifurcated into a copy with an empty target
// side; the word lists lose the word, so a later edit at the same position
// concerns the next word and the source word aligned to it.
TEST_F(RefinementCases, DeleteThenEditWorksOnTheFollowingWord) {
  engine.translations = {"EL COCHE"};
  Refine(LogText("the big car", "el grande coche", Trash("grande") + Edit("coche", "auto")),
         "((NP,2 (DET,1:1 'EL') (ADJ,2:2 'GRANDE') (N,1:3 'COCHE') ) )");

  EXPECT_EQ(Expected("lexicon.trf", 0,
                     {{"{ADJ,2}",
                       "{ADJ,2}\nADJ::ADJ |: [\"big\"] -> [\"grande\"]\n(\n"
                       "  (X1::Y1)\n)\n"},
                      {"{ADJ,4}",
                       "{ADJ,4}\nADJ::ADJ |: [\"new\"] -> [\"nueva\"]\n(\n"
                       "  (X1::Y1)\n  ((y0 agr gen) = fem)\n)\n"
                       "{ADJ,5}\nADJ::ADJ |: [\"big\"] -> [\"\"]\n(\n"
                       ";(P:{ADJ,2})\n  (X1::Y1)\n)\n"}}),
            Lexicon(1));
  EXPECT_TRUE(
      Says("Action type = delete\nWi: [grande]\ni is 2\n"
           "SLWordPos is 2 and SLWord is big\n"
           "Got Lexical entry for \"big\" and \"grande\"\n"));
  EXPECT_TRUE(Says("DEBUG: Delete case done\n"));
  EXPECT_EQ("", errors);  // the engine reads the entry with an empty target side
  // The edit at 2 concerns "coche", aligned to "car".
  EXPECT_TRUE(Says("Action type = edit\nWi: [coche]\nWi': [auto]\ni and i' is 2\n"));
  EXPECT_TRUE(Says("\ncoche is aligned to car in position 3\n"));
  EXPECT_TRUE(Says("Got Lexical entry for car and coche\n"));
  EXPECT_TRUE(
      Says("After all actions in CI:\nSLWords: the big car \n"
           "TempCTLWords (1st time = TLWords): el auto \n"));
}

TEST_F(RefinementCases, DeleteWithoutAlignmentStillWritesAndTests) {
  engine.translations = {"DUERME"};
  Refine(LogText("she sleeps", "ella duerme", Trash("ella")),
         "((S,1 (NP,3 (PRON,1 'ELLA') ) (VP,2 (V,2:2 'DUERME') ) ) )");
  EXPECT_EQ(Expected("lexicon.trf", 0, {}), Lexicon(1));
  EXPECT_TRUE(Says("Action type = delete\nWi: [ella]\ni is 1\nLoading rule file"));
  EXPECT_TRUE(Says("\n\n" + std::string(57, '*') +
                   "\nRefinement was successfull. Stopping here :-)\n" + std::string(61, '*') +
                   "\n\n\nDEBUG: Delete case done\n"));
}

// Only the old translation is in the lexicon: its entry is split by a new
// feature, the clue word's entry requires it (after this action's lexicon
// was written) and the lowest rule above both words makes them agree.
TEST_F(RefinementCases, EditSplitsTheOldEntryAndMakesTheWordsAgree) {
  engine.translations = {"EL COCHE ROJO", "EL COCHE ROJA"};
  Refine(LogText("the red car", "el coche roja", Edit("roja", "rojo", "coche car")),
         "((NP,2 (DET,1:1 'EL') (N,1:3 'COCHE') (ADJ,1:2 'ROJA') ) )");

  EXPECT_EQ(Expected("lexicon.trf", 1,
                     {{"{ADJ,1}",
                       "{ADJ,1}\nADJ::ADJ |: [\"red\"] -> [\"roja\"]\n(\n  (X1::Y1)\n"
                       "  ((y0 agr gen) = fem)\n  ((y0 feat_0) = -)\n)\n"},
                      {"{ADJ,4}",
                       "{ADJ,4}\nADJ::ADJ |: [\"new\"] -> [\"nueva\"]\n(\n"
                       "  (X1::Y1)\n  ((y0 agr gen) = fem)\n)\n"
                       "{ADJ,5}\nADJ::ADJ |: [\"red\"] -> [\"rojo\"]\n(\n"
                       ";(P:{ADJ,1})\n  (X1::Y1)\n  ((y0 agr gen) = fem)\n"
                       "  ((y0 feat_0) = +)\n)\n"}}),
            Lexicon(1));
  EXPECT_EQ(Expected("grammar.trf", 1,
                     {{"{NP,2}",
                       ";D:\n;{NP,2}\n;NP::NP : [DET ADJ N] -> [DET N ADJ]\n;(\n"
                       ";  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       ";  ((y1 agr gen) = (y2 agr gen))\n;)\n"},
                      {"{NP,3}",
                       "{NP,3}\nNP::NP : [PRON] -> [PRON]\n(\n  (X1::Y1)\n)\n"
                       "{NP,4}\nNP::NP : [DET ADJ N] -> [DET N ADJ]\n(\n"
                       ";(P:{NP,2})\n  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       "  ((y1 agr gen) = (y2 agr gen))\n"
                       "  ((y3 feat_0) = (y2 feat_0))\n)\n"}}),
            Grammar(1));
  EXPECT_EQ("", errors);
  EXPECT_TRUE(Says("Postulating New Feature: feat_0\n"));
  EXPECT_TRUE(Says("The triggering feature is [feat_0]\n\n"));
  EXPECT_TRUE(Says("WiPOSPos is: [3] and CluePOSPos is: [2]\n"));
  EXPECT_TRUE(Says("Refinement was successfull, but lexical ambiguity increased\n"));
  EXPECT_TRUE(Says("DEBUG: Edit case done\n"));

  // The clue word's entry gained the requirement in the collection, as a
  // constraint of its own: changing the copy's leaves it alone.
  const std::string coche =
      "{N,1}\nN::N |: [\"car\"] -> [\"coche\"]\n(\n  (X1::Y1)\n"
      "  ((y0 agr gen) = masc)\n  ((y0 feat_0) = +)\n)\n";
  EXPECT_EQ(coche, RuleText(POS_TYPE_NOUN, 1));
  KalRule* rojo = run.RC.GetRule(KalRuleID(POS_TYPE_ADJ, 5));
  ASSERT_NE(rojo, nullptr);
  rojo->GetConstraint(1)->SetFeatureLHS("feat_9");
  EXPECT_EQ(coche, RuleText(POS_TYPE_NOUN, 1));
}

TEST_F(RefinementCases, EditWithBothTranslationsInTheLexiconUsesTheirDifference) {
  engine.translations = {"EL COCHE NUEVO"};
  Refine(LogText("the new car", "el coche nueva", Edit("nueva", "nuevo", "coche car")),
         "((NP,2 (DET,1:1 'EL') (N,1:3 'COCHE') (ADJ,4:2 'NUEVA') ) )");
  EXPECT_EQ(Expected("lexicon.trf", 0, {}), Lexicon(1));
  EXPECT_EQ(Expected("grammar.trf", 0,
                     {{"{NP,2}",
                       ";D:\n;{NP,2}\n;NP::NP : [DET ADJ N] -> [DET N ADJ]\n;(\n"
                       ";  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       ";  ((y1 agr gen) = (y2 agr gen))\n;)\n"},
                      {"{NP,3}",
                       "{NP,3}\nNP::NP : [PRON] -> [PRON]\n(\n  (X1::Y1)\n)\n"
                       "{NP,4}\nNP::NP : [DET ADJ N] -> [DET N ADJ]\n(\n"
                       ";(P:{NP,2})\n  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       "  ((y1 agr gen) = (y2 agr gen))\n"
                       "  ((y3 agr gen) = (y2 agr gen))\n)\n"}}),
            Grammar(1));
  EXPECT_TRUE(Says("The triggering feature is [agr gen]\n\n"));
  EXPECT_FALSE(Says("Postulating New Feature"));
  EXPECT_EQ("{N,1}\nN::N |: [\"car\"] -> [\"coche\"]\n(\n  (X1::Y1)\n  ((y0 agr gen) = masc)\n)\n",
            RuleText(POS_TYPE_NOUN, 1));
}

// A word without alignment and without clue word: there are no entries to
// compare, so a feature is invented in the delta step; the default clue word
// "ella" receives the requirement on that feature, and the feature is passed
// up from both words to the rule above them.
TEST_F(RefinementCases, EditWithoutAlignmentOrClueWordInventsTheFeature) {
  engine.translations = {"ELLA DUERMEN"};
  Refine(LogText("she sleeps", "ella duerme", Edit("duerme", "duermen")),
         "((S,1 (NP,3 (PRON,1:1 'ELLA') ) (VP,2 (V,2 'DUERME') ) ) )");
  EXPECT_EQ(Expected("lexicon.trf", 1, {}), Lexicon(1));
  EXPECT_EQ(Expected("grammar.trf", 1,
                     {{"{S,1}",
                       ";D:\n;{S,1}\n;S::S : [NP VP] -> [NP VP]\n;(\n;  (X1::Y1)  (X2::Y2)\n;)\n"
                       "{S,2}\nS::S : [NP VP] -> [NP VP]\n(\n;(P:{S,1})\n"
                       "  (X1::Y1)  (X2::Y2)\n  ((y2 feat_0) = (y1 feat_0))\n)\n"},
                      {"{NP,3}",
                       ";D:\n;{NP,3}\n;NP::NP : [PRON] -> [PRON]\n;(\n;  (X1::Y1)\n;)\n"
                       "{NP,4}\nNP::NP : [PRON] -> [PRON]\n(\n;(P:{NP,3})\n  (X1::Y1)\n"
                       "  ((y0 feat_0) = (y1 feat_0))\n)\n"},
                      {"{VP,2}",
                       ";D:\n;{VP,2}\n;VP::VP : [V] -> [V]\n;(\n;  (X1::Y1)\n;)\n"
                       "{VP,3}\nVP::VP : [V] -> [V]\n(\n;(P:{VP,2})\n  (X1::Y1)\n"
                       "  ((y0 feat_0) = (y1 feat_0))\n)\n"}}),
            Grammar(1));
  EXPECT_EQ("", errors);
  EXPECT_TRUE(
      Says("No alignment found from Wi to SLWords\nCalculating Delta Function for "
           "duerme and duermen\nPostulating New Feature: feat_0\n"));
  EXPECT_TRUE(
      Says("clue word is EmPtY\nTLWordPos is: 2\nThere is a ClueWord: [ella]\n"
           "[ella] found in the lexicon\n"));
  EXPECT_EQ(
      "{PRON,1}\nPRON::PRON |: [\"she\"] -> [\"ella\"]\n(\n  (X1::Y1)\n"
      "  ((y0 feat_0) = +)\n)\n",
      RuleText(POS_TYPE_PRON, 1));
}

// Neither translation is in the lexicon: a new entry into the corrected
// word. When the engine then produces only the correction, the action ends
// there, and later actions see the edited word.
TEST_F(RefinementCases, EditWithANewEntryThatWorksStopsThere) {
  engine.translations = {"EL AUTOCAR"};
  Refine(LogText("the bus", "el bus", Edit("bus", "autocar")),
         "((NP,1 (DET,1:1 'EL') (N,9:2 'BUS') ) )");
  EXPECT_EQ(Expected("lexicon.trf", 0,
                     {{"{N,4}",
                       "{N,4}\nN::N |: [\"woman\"] -> [\"mujer\"]\n(\n  (X1::Y1)\n)\n"
                       "{N,5}\nN::N |: [\"bus\"] -> [\"autocar\"]\n(\n  (X1::Y1)\n"
                       "  ((x0 agr pers) = 3)\n  ((x0 agr num) = sg)\n"
                       "  ((x0 agr gen) = masc)\n)\n"}}),
            Lexicon(1));
  EXPECT_EQ("<missing " + dir + "/grammar-REFINED-1.trf>", Grammar(1));
  EXPECT_TRUE(Says("Adding default constraints for 0 :\n"));
  EXPECT_TRUE(Says("\n\n" + std::string(49, '*') +
                   "\nRefinement was successfull. Stopping here :-)\n" + std::string(50, '*') +
                   "\n\n\nbreaking out of the edit action case....\n"));
  EXPECT_FALSE(Says("Calculating Delta Function"));
  EXPECT_TRUE(Says("TempCTLWords (1st time = TLWords): el autocar \nAlignments"));
}

// The tree gives the old word no category: no entry can be numbered, so
// none is made; the grammar part follows as when the test failed.
TEST_F(RefinementCases, EditRefusesAnEntryWithoutCategory) {
  engine.translations = {};
  Refine(LogText("the bus", "el bus", Edit("bus", "autocar")),
         "((NP,1 (DET,1:1 'EL') (N,9:2 'BUSES') ) )");
  EXPECT_EQ("No new lexical entry for [bus]: the parse tree gives it no category\n", errors);
  EXPECT_EQ(Expected("lexicon.trf", 1, {}), Lexicon(1));
  EXPECT_TRUE(Says("Calculating Delta Function for bus and autocar\n"));
}

// The words lie under constituents the common rule's target side does not
// have: an agreement between registers -1 would make the engine refuse the
// grammar, so the rule is left as it is.
TEST_F(RefinementCases, EditAddsNoConstraintOutsideTheRule) {
  engine.translations = {"EL COCHE ROJO"};
  Refine(LogText("the red car", "el coche roja", Edit("roja", "rojo", "coche car")),
         "((NP,1 (DET,1:1 'EL') (N,1:3 'COCHE') (ADJ,1:2 'ROJA') ) )");
  EXPECT_EQ(Expected("grammar.trf", 1, {}), Grammar(1));
  EXPECT_TRUE(Says("WiPOSPos is: [-1] and CluePOSPos is: [-1]\n"));
  EXPECT_EQ("", errors);
}

// A word added without alignment goes into a copy of the rule in effect;
// where no level of the tree matches the rule, at the front.
TEST_F(RefinementCases, AddWithoutAlignmentExtendsACopyOfTheRule) {
  engine.translations = {};
  Refine(LogText("the man sees the woman", "el hombre ve la mujer",
                 NewWord("a", "el hombre ve la mujer", "el hombre ve a la mujer")),
         "((S,1 (NP,1 (DET,1:1 'EL') (N,3:2 'HOMBRE') ) (VP,1 (V,1:3 'VE') "
         "(NP,1 (DET,2:4 'LA') (N,4:5 'MUJER') ) ) ) )");
  EXPECT_EQ(Expected("grammar.trf", 0,
                     {{"{NP,3}",
                       "{NP,3}\nNP::NP : [PRON] -> [PRON]\n(\n  (X1::Y1)\n)\n"
                       "{NP,4}\nNP::NP : [DET N] -> [\"a\" DET N]\n(\n"
                       ";(P:{NP,1})\n  (X1::Y2)  (X2::Y3)\n"
                       "  ((y2 agr gen) = (y3 agr gen))\n)\n"}}),
            Grammar(1));
  EXPECT_EQ("<missing " + dir + "/lexicon-REFINED-1.trf>", Lexicon(1));
  EXPECT_TRUE(Says("the position where \"a\" needs to be added to is -1\n"));
  EXPECT_TRUE(Says("Refinement did not work, need to revise manually\n" + std::string(61, '*') +
                   "\n\nDEBUG: Add case done\n"));
  EXPECT_EQ("", errors);
}

// A word that a later action aligns to a source word: the entry of that
// source word gains the word on its target side, before the word it had.
TEST_F(RefinementCases, AddWithAlignmentExtendsACopyOfTheEntry) {
  engine.translations = {"EL HOMBRE VE A LA MUJER"};
  Refine(
      LogText("the man sees the woman", "el hombre ve la mujer",
              NewWord("a", "el hombre ve la mujer", "el hombre ve a la mujer") + Link("sees", "a")),
      "((S,1 (NP,1 (DET,1:1 'EL') (N,3:2 'HOMBRE') ) (VP,1 (V,1:3 'VE') "
      "(NP,1 (DET,2:4 'LA') (N,4:5 'MUJER') ) ) ) )");
  EXPECT_EQ(Expected("lexicon.trf", 0,
                     {{"{V,2}",
                       "{V,2}\nV::V |: [\"sleeps\"] -> [\"duerme\"]\n(\n  (X1::Y1)\n)\n"
                       "{V,3}\nV::V |: [\"sees\"] -> [\"a ve\"]\n(\n"
                       ";(P:{V,1})\n  (X1::Y1)\n)\n"}}),
            Lexicon(1));
  EXPECT_TRUE(Says("sees in position 3 aligns to: 3 (ve)\nGot Lexical entry for sees and ve\n"));
  EXPECT_TRUE(Says("[sees]->[a  ve] is not in the lexicon\n If pLexEntry != NULL\n"));
  EXPECT_TRUE(Says("Refinement was successfull. Stopping here :-)\n"));
  EXPECT_EQ("", errors);
}

// The moved word's entry is split by a new feature; the rule in effect is
// split into a copy with the new order that requires the feature and a copy
// with the old order that excludes it.
TEST_F(RefinementCases, ChangeWordOrderSplitsEntryAndRule) {
  engine.translations = {"LA GRANDE CASA"};
  Refine(LogText("the big house", "la casa grande", Moved("la casa grande", "la grande casa")),
         "((NP,2 (DET,2:1 'LA') (N,2:3 'CASA') (ADJ,2:2 'GRANDE') ) )");
  EXPECT_EQ(Expected("lexicon.trf", 1,
                     {{"{ADJ,2}",
                       ";D:\n;{ADJ,2}\n;ADJ::ADJ |: [\"big\"] -> [\"grande\"]\n;(\n"
                       ";  (X1::Y1)\n;)\n"},
                      {"{ADJ,4}",
                       "{ADJ,4}\nADJ::ADJ |: [\"new\"] -> [\"nueva\"]\n(\n"
                       "  (X1::Y1)\n  ((y0 agr gen) = fem)\n)\n"
                       "{ADJ,5}\nADJ::ADJ |: [\"big\"] -> [\"grande\"]\n(\n"
                       ";(P:{ADJ,2})\n  (X1::Y1)\n  ((y0 feat_0) = +)\n)\n"}}),
            Lexicon(1));
  EXPECT_EQ(Expected("grammar.trf", 1,
                     {{"{NP,2}",
                       ";D:\n;{NP,2}\n;NP::NP : [DET ADJ N] -> [DET N ADJ]\n;(\n"
                       ";  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       ";  ((y1 agr gen) = (y2 agr gen))\n;)\n"},
                      {"{NP,3}",
                       "{NP,3}\nNP::NP : [PRON] -> [PRON]\n(\n  (X1::Y1)\n)\n"
                       "{NP,5}\nNP::NP : [DET ADJ N] -> [DET ADJ N]\n(\n"
                       ";(P:{NP,4})\n  (X1::Y1)  (X2::Y2)  (X3::Y3)\n"
                       "  ((y1 agr gen) = (y3 agr gen))\n  ((y2 feat_0) =c +)\n)\n"
                       "{NP,6}\nNP::NP : [DET ADJ N] -> [DET N ADJ]\n(\n"
                       ";(P:{NP,2})\n  (X1::Y1)  (X2::Y3)  (X3::Y2)\n"
                       "  ((y1 agr gen) = (y2 agr gen))\n  ((y3 feat_0) = -)\n)\n"}}),
            Grammar(1));
  EXPECT_TRUE(Says("Bifrucated {NP,2}iPOSPos (MoveFromPos) is: 3\nMoveToPos is: 2\n"));
  EXPECT_TRUE(Says("Refinement was successfull. Stopping here :-)\n"));
  EXPECT_TRUE(Says("DEBUG: Change Word Order case done\n"));
  EXPECT_TRUE(Says("TempCTLWords (1st time = TLWords): la grande casa \nAlignments"));
  EXPECT_EQ("", errors);
  // The blocking copy, added last, is now the rule in effect.
  EXPECT_EQ(KalRuleID(POS_TYPE_NP, 6),
            run.RC.GetRule(KalRuleID(POS_TYPE_NP, 2))->GetFirstEnabled()->GetRuleID());
}

// Without a feature to tie the order to, or with a move the rule cannot
// express, the case ends as without a rule in effect: no rule changes, no
// file, and the word lists follow the move.
TEST_F(RefinementCases, ChangeWordOrderThatCannotBeExpressedLeavesTheGrammar) {
  struct Row {
    const char* what;
    const char* tree;
    const char* says;
  };
  const Row rows[] = {
      {"no alignment, no feature", "((NP,2 (DET,2:1 'LA') (N,2:3 'CASA') (ADJ,2 'GRANDE') ) )",
       "CWO: no feature was invented for the moved word, the rule stays as it is\n"},
      {"no matching constituent", "((NP,1 (DET,2:1 'LA') (N,2:3 'CASA') (ADJ,2:2 'GRANDE') ) )",
       "iPOSPos (MoveFromPos) is: -1\nMoveToPos is: -2\nCWO: the move does not lie within the "
       "target side of {NP,1}, the rule stays as it is\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    Refine(LogText("the big house", "la casa grande", Moved("la casa grande", "la grande casa")),
           row.tree);
    EXPECT_TRUE(Says(row.says)) << transcript;
    EXPECT_EQ("<missing " + dir + "/grammar-REFINED-1.trf>", Grammar(1));
    EXPECT_TRUE(run.RC.GetRule(KalRuleID(POS_TYPE_NP, 2))->IsEnabled());
    EXPECT_EQ(nullptr, run.RC.GetRule(KalRuleID(POS_TYPE_NP, 4)));
    EXPECT_TRUE(Says("TempCTLWords (1st time = TLWords): la grande casa \nAlignments"));
  }
}

// Why a constraint on a position that could not be established must never be
// written: the engine refuses the rule holding it, and the rule is lost.
TEST_F(RefinementCases, EngineRefusesAConstraintOnPositionMinusOne) {
  const std::string file = dir + "/grammar-REFINED-1.trf";
  std::ofstream(file) << "{NP,1}\nNP::NP : [DET N] -> [DET N]\n(\n  (X1::Y1)  (X2::Y2)\n"
                         "  ((y-1 feat_0) = (y2 feat_0))\n)\n{NP,2}\nNP::NP : [N] -> [N]\n"
                         "(\n  (X1::Y1)\n)\n";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  engine.LoadGra(file.c_str());
  transcript = testing::internal::GetCapturedStdout();
  errors = testing::internal::GetCapturedStderr();
  EXPECT_NE("", errors);
  EXPECT_TRUE(Says("with 1 rules added")) << transcript;
}

// The same cases with the real engine: it gives the tree of the logged
// translation, loads the refined files and answers the test.
TEST(RefinementCasesWithEngine, EachActionTypeGetsTheEngineAnswerWorkedOutByHand) {
  struct Row {
    const char* what;
    std::string log;
    const char* answer;    // the report of the last engine test
    const char* produced;  // a translation the refined rules give
  };
  const std::string success = "Refinement was successfull. Stopping here :-)\n";
  const std::string ambiguous = "Refinement was successfull, but lexical ambiguity increased\n";
  const Row rows[] = {
      {"delete", LogText("she sleeps", "ella duerme", Trash("ella")), ambiguous.c_str(),
       "tl-1: DUERME\n"},
      {"edit, both in the lexicon",
       LogText("the new car sleeps", "el coche nueva duerme", Edit("nueva", "nuevo", "coche car")),
       success.c_str(), "tl-0: EL COCHE NUEVO DUERME\n"},
      // The clue word's requirement is not in this action's lexicon yet, so
      // the old word is still produced.
      {"edit, only the old word in the lexicon",
       LogText("the red car sleeps", "el coche roja duerme", Edit("roja", "rojo", "coche car")),
       ambiguous.c_str(), "EL COCHE ROJO DUERME\n"},
      {"change of word order",
       LogText("the big house sleeps", "la casa grande duerme",
               Moved("la casa grande duerme", "la grande casa duerme")),
       success.c_str(), "tl-0: LA GRANDE CASA DUERME\n"},
      {"add without alignment",
       LogText("she sees the woman", "ella ve la mujer",
               NewWord("a", "ella ve la mujer", "ella ve a la mujer")),
       ambiguous.c_str(), "ELLA VE A LA MUJER\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    char pattern[] = "/tmp/refine-engine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    Refiner run;
    run.sGivenLexFileName = dir + "/lexicon.trf";
    run.sGivenGramFileName = dir + "/grammar.trf";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      DavuEngine engine(kData + "init.txt");
      run.RC.AddFromFile(kData + "grammar.trf");
      run.RC.AddFromFile(kData + "lexicon.trf");
      engine.StartDavu((kData + "grammar.trf").c_str(), (kData + "lexicon.trf").c_str());
      std::string sl, tl;
      CorrectionInstance::GetSLandTLFromLogText(row.log, sl, tl);
      ParseTree tree = engine.ExtractParseTreeFromLattice(sl, tl);
      CorrectionInstance* ci = CorrectionInstanceFactory::createCI();
      ci->LoadFromLogText(row.log, &tree);
      CICollection collection;
      collection.AddCI(ci);
      ci->Release();
      RefinementLoop(run, engine).Run(collection);
    }
    const std::string transcript = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", errors);
    // The answer after the last reload: what follows the last test.
    const size_t last = transcript.rfind("Checking refined lattice");
    ASSERT_NE(last, std::string::npos) << transcript;
    const std::string answer = transcript.substr(last);
    EXPECT_NE(answer.find(row.answer), std::string::npos) << answer;
    EXPECT_NE(answer.find(row.produced), std::string::npos) << answer;
    for (const char* name : {"lexicon", "grammar"})
      std::remove((dir + "/" + name + "-REFINED-1.trf").c_str());
    std::remove(dir.c_str());
  }
}
