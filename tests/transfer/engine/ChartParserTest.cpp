// tests/transfer/engine/ChartParserTest.cpp
// The chart parser: arcs, packed constituents, tree paths and their
// structures, skips, literals, left-corner filtering and skip sorting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/transfer/ChartDump.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// Directory prefix of the test grammar and lexicon files, taken from the REFINE_TEST_DATA macro so
// that the build decides where they live.
const std::string kData = REFINE_TEST_DATA;

// The English-to-Spanish test grammar with its whole lexicon loaded.
class TestGrammar : public ::testing::Test {
 protected:
  // The grammar file is loaded before the lexicon file, and each load must report at least one
  // rule. A fatal failure here keeps the test body from running on an empty engine.
  void SetUp() override {
    ASSERT_GT(e.loadRuleFile(kData + "/grammar.trf"), 0);
    ASSERT_GT(e.loadRuleFile(kData + "/lexicon.trf"), 0);
  }
  TransferEngine e;
};

// "the red car" builds NPs but no S, so parse returns 0 and topparse stays -1. In the dump, a
// phrase's path is its own number, a colon, the parse group whose arc completed it, then its
// children's paths. So "3:3 0 1 2" is NP #3, built by group 3 (shown as NP,3) over constituents 0,
// 1 and 2.
TEST_F(TestGrammar, NounPhraseWithoutSentence) {
  EXPECT_EQ(0, e.parse("the red car"));
  EXPECT_EQ(-1, e.topparse);
  EXPECT_EQ(3, e.src_sentence_length);
  EXPECT_EQ(
      "#0 DET 0-1 'the' [DET,1] paths: 0\n"
      "#1 ADJ 1-2 'red' [ADJ,1] paths: 1\n"
      "#2 N 2-3 'car' [N,16] paths: 2\n"
      "#3 NP 0-3 paths: 3:3 0 1 2 arcs: 8\n"
      "#4 NP 1-3 paths: 4:4 1 2 arcs: 9\n"
      "#5 NP 2-3 paths: 5:1 2 arcs: 10\n",
      DumpConstituents(e));
  // Each start position gets dot-0 predictions for the rules that can begin there, and each word
  // taken moves an arc's dot by one. An arc becomes COMPLETED once its dot reaches the end of its
  // right-hand side, as arcs 8 to 10 do. The S arcs stop at dot 1 because no VP follows.
  EXPECT_EQ(
      "arc0 NP,2 0-0 dot 0 ACTIVE []\n"
      "arc1 NP,3 0-0 dot 0 ACTIVE []\n"
      "arc2 NP,2 0-1 dot 1 ACTIVE [0]\n"
      "arc3 NP,3 0-1 dot 1 ACTIVE [0]\n"
      "arc4 NP,4 1-1 dot 0 ACTIVE []\n"
      "arc5 NP,3 0-2 dot 2 ACTIVE [0 1]\n"
      "arc6 NP,4 1-2 dot 1 ACTIVE [1]\n"
      "arc7 NP,1 2-2 dot 0 ACTIVE []\n"
      "arc8 NP,3 0-3 dot 3 COMPLETED [0 1 2]\n"
      "arc9 NP,4 1-3 dot 2 COMPLETED [1 2]\n"
      "arc10 NP,1 2-3 dot 1 COMPLETED [2]\n"
      "arc11 S,1 0-0 dot 0 ACTIVE []\n"
      "arc12 S,1 0-3 dot 1 ACTIVE [3]\n"
      "arc13 S,1 1-1 dot 0 ACTIVE []\n"
      "arc14 S,1 1-3 dot 1 ACTIVE [4]\n"
      "arc15 S,1 2-2 dot 0 ACTIVE []\n"
      "arc16 S,1 2-3 dot 1 ACTIVE [5]\n",
      DumpArcs(e));
  // The agenda lists every constituent number, words and phrases alike.
  EXPECT_EQ("0 1 2 3 4 5", DumpAgenda(e));
  // When the parse ends, every constituent, lexical or built, has been moved to the chart.
  for (const auto& c : e.constituents) EXPECT_EQ(Constituent::CHART, c->status);
}

TEST_F(TestGrammar, SentenceIsACompleteParse) {
  // parse returns 1 when a top category spans the whole sentence.
  EXPECT_EQ(1, e.parse("the dog sleeps"));
  // #6 is the S over 0-3. #7 is also an S, but it starts at 1, so it is not the complete parse.
  EXPECT_EQ(6, e.topparse);
  EXPECT_EQ(
      "#0 DET 0-1 'the' [DET,1] paths: 0\n"
      "#1 N 1-2 'dog' [N,1] paths: 1\n"
      "#2 V 2-3 'sleeps' [V,9] paths: 2\n"
      "#3 NP 0-2 paths: 3:2 0 1 arcs: 5\n"
      "#4 NP 1-2 paths: 4:1 1 arcs: 6\n"
      "#5 VP 2-3 paths: 5:6 2 arcs: 15\n"
      "#6 S 0-3 paths: 6:0 3:2 0 1 5:6 2 arcs: 19\n"
      "#7 S 1-3 paths: 7:0 4:1 1 5:6 2 arcs: 20\n",
      DumpConstituents(e));
  // Constituents appear in the order they were taken. The NPs #3 and #4, completed when 'dog' is
  // taken, come before the verb #2.
  EXPECT_EQ("0 1 3 4 2 5 6 7", DumpAgenda(e));
  // treefs is keyed by the full path string. The S structure carries the subject's agreement and
  // the tense.
  EXPECT_EQ("((subj ((agr ((num sg) (pers 3))))) (tense pres))", TreeFS(e, "6:0 3:2 0 1 5:6 2"));
  // A lexical constituent's structure is keyed by its number alone.
  EXPECT_EQ("((form the))", TreeFS(e, "0"));
}

TEST_F(TestGrammar, FailingEquationsBuildNothingAndKeepTheArc) {
  // Determiner and noun disagree in number: NP,2 cannot complete.
  EXPECT_EQ(0, e.parse("these dog"));
  // Because the equations fail, no NP 0-2 is built. Only NP,1 completes, over the noun alone.
  EXPECT_EQ(
      "#0 DET 0-1 'these' [DET,9] paths: 0\n"
      "#1 N 1-2 'dog' [N,1] paths: 1\n"
      "#2 NP 1-2 paths: 2:1 1 arcs: 5\n",
      DumpConstituents(e));
  // No COMPLETED arc starts at 0, and the only S prediction that advances is the one over NP 1-2.
  EXPECT_EQ(
      "arc0 NP,2 0-0 dot 0 ACTIVE []\n"
      "arc1 NP,3 0-0 dot 0 ACTIVE []\n"
      "arc2 NP,2 0-1 dot 1 ACTIVE [0]\n"
      "arc3 NP,3 0-1 dot 1 ACTIVE [0]\n"
      "arc4 NP,1 1-1 dot 0 ACTIVE []\n"
      "arc5 NP,1 1-2 dot 1 COMPLETED [1]\n"
      "arc6 S,1 1-1 dot 0 ACTIVE []\n"
      "arc7 S,1 1-2 dot 1 ACTIVE [2]\n",
      DumpArcs(e));
}

TEST_F(TestGrammar, NextSentenceStartsOnAClearChartAndNoWordsClearsIt) {
  ASSERT_EQ(1, e.parse("the dog sleeps"));
  // The second chart holds only its own constituents; nothing from the first parse carries over.
  EXPECT_EQ(1, e.parse("she sleeps"));
  EXPECT_EQ(5u, e.constituents.size());  // PRON V NP VP S
  EXPECT_EQ("S", e.constituents[static_cast<std::size_t>(e.topparse)]->type);
  // An empty input and inputs made only of spaces, tabs, CR and LF are all treated as no words.
  for (const char* blank : {"", "   ", " \t\r\n "}) {
    // A full sentence is parsed first each time, so the blank input is seen to empty a filled
    // chart rather than one that was already empty.
    ASSERT_EQ(1, e.parse("the dog sleeps"));
    EXPECT_EQ(0, e.parse(std::string(blank))) << '"' << blank << '"';
    EXPECT_TRUE(e.constituents.empty());
    EXPECT_TRUE(e.arcs.empty());
    EXPECT_TRUE(e.agenda.empty());
    EXPECT_TRUE(e.treefs.empty());
    EXPECT_EQ(-1, e.topparse);
    EXPECT_EQ(0, e.src_sentence_length);
  }
}

TEST_F(TestGrammar, LongerSentenceParses) {
  // Eight words, so the top S must cover 0 to 8.
  EXPECT_EQ(1, e.parse("the old man lives in the small house"));
  const Constituent& top = *e.constituents[static_cast<std::size_t>(e.topparse)];
  EXPECT_EQ("S", top.type);
  EXPECT_EQ(0, top.start);
  EXPECT_EQ(8, top.end);
}

TEST_F(TestGrammar, LeftCornerFilterPrunesWhatCannotLeadToTheTop) {
  TransferEngine f;
  // usefirstset switches on the left-corner filter. It is set on a separate engine f, before its
  // files are loaded, leaving the fixture's engine untouched.
  f.usefirstset = true;
  ASSERT_GT(f.loadRuleFile(kData + "/grammar.trf"), 0);
  ASSERT_GT(f.loadRuleFile(kData + "/lexicon.trf"), 0);
  {
    // The filter's decision shows only in the parsedebug trace on std::cout. The trace is captured
    // there, and parsedebug is switched off again before the capture ends.
    StreamCapture out(std::cout);
    f.parsedebug = true;
    EXPECT_EQ(0, f.parse("the red car"));
    f.parsedebug = false;
    EXPECT_NE(std::string::npos, out.text().find("Key LHS not predicted for rule NP,4  LHS.\n"));
  }
  // NP 1-3 is not started after a determiner: ADJ has no left corners.
  EXPECT_EQ(
      "#0 DET 0-1 'the' [DET,1] paths: 0\n"
      "#1 ADJ 1-2 'red' [ADJ,1] paths: 1\n"
      "#2 N 2-3 'car' [N,16] paths: 2\n"
      "#3 NP 0-3 paths: 3:3 0 1 2 arcs: 5\n",
      DumpConstituents(f));
  // The filter still lets a whole sentence through.
  EXPECT_EQ(1, f.parse("the dog sleeps"));

  // A first top category that no rule produces stops the parse.
  f.topNode = {"CLAUSE", "S"};
  // topNode is a sorted set, so CLAUSE comes before S and is the category checked first. std::cerr
  // stays captured until the test ends.
  StreamCapture err(std::cerr);
  EXPECT_EQ(0, f.parse("the dog sleeps"));
  EXPECT_EQ(
      "Top node CLAUSE does not appear in the grammar.\n"
      "Make sure that topNode is set correctly.\n",
      err.text());
  // Without any top category nothing is predicted and nothing is complete.
  f.topNode.clear();
  // With an empty topNode nothing is predicted, so the arc list stays empty and parse returns 0.
  EXPECT_EQ(0, f.parse("the dog sleeps"));
  EXPECT_TRUE(f.arcs.empty());
}

// Small grammars written for one behaviour each.
class SmallGrammar : public ::testing::Test {
 protected:
  // Grammar rules are added first, then the shared lexicon, and addNewRule must return a positive
  // count for each.
  void Load(const std::string& grammar) {
    ASSERT_GT(e.addNewRule(grammar), 0);
    ASSERT_GT(e.addNewRule(kLexicon), 0);
  }
  // Six lexical entries. Their IDs, from DET,1 to V,1, are what the dumps show in brackets for the
  // words.
  static constexpr const char* kLexicon =
      "{DET,1}\nDET::DET |: [\"the\"] -> [\"el\"]\n((x1::y1))\n"
      "{ADJ,1}\nADJ::ADJ |: [\"red\"] -> [\"rojo\"]\n((x1::y1))\n"
      "{ADJ,2}\nADJ::ADJ |: [\"big\"] -> [\"grande\"]\n((x1::y1))\n"
      "{N,1}\nN::N |: [\"dog\"] -> [\"perro\"]\n((x1::y1))\n"
      "{N,2}\nN::N |: [\"cat\"] -> [\"gato\"]\n((x1::y1))\n"
      "{V,1}\nV::V |: [\"sees\"] -> [\"ve\"]\n((x1::y1))\n";
  TransferEngine e;
};

// Each "the" gets its own DET constituent (#0 and #3) because their spans differ. Each phrase is
// built once: NP 3-5 is reused inside VP #7, whose path nests "6:1 3 4".
TEST_F(SmallGrammar, OneConstituentPerCategoryAndSpan) {
  Load(
      "{S,1}\nS::S : [NP VP] -> [NP VP]\n((X1::Y1) (X2::Y2))\n"
      "{NP,1}\nNP::NP : [DET N] -> [DET N]\n((X1::Y1) (X2::Y2))\n"
      "{VP,1}\nVP::VP : [V NP] -> [V NP]\n((X1::Y1) (X2::Y2))\n");
  EXPECT_EQ(1, e.parse("the dog sees the cat"));
  EXPECT_EQ(8, e.topparse);
  EXPECT_EQ(
      "#0 DET 0-1 'the' [DET,1] paths: 0\n"
      "#1 N 1-2 'dog' [N,1] paths: 1\n"
      "#2 V 2-3 'sees' [V,1] paths: 2\n"
      "#3 DET 3-4 'the' [DET,1] paths: 3\n"
      "#4 N 4-5 'cat' [N,2] paths: 4\n"
      "#5 NP 0-2 paths: 5:1 0 1 arcs: 2\n"
      "#6 NP 3-5 paths: 6:1 3 4 arcs: 9\n"
      "#7 VP 2-5 paths: 7:2 2 6:1 3 4 arcs: 11\n"
      "#8 S 0-5 paths: 8:0 5:1 0 1 7:2 2 6:1 3 4 arcs: 13\n",
      DumpConstituents(e));
  // #5, completed by 'dog', is taken before 'sees' (#2).
  EXPECT_EQ("0 1 5 2 3 4 6 7 8", DumpAgenda(e));
}

TEST_F(SmallGrammar, AmbiguousSpanIsPackedWithItsTrace) {
  // Two NP rules with the same source side, differing in target order and in the reading they set.
  Load(
      "{NP,1}\nNP::NP : [DET N] -> [DET N]\n((X1::Y1) (X2::Y2) ((x0 reading) = one))\n"
      "{NP,2}\nNP::NP : [DET N] -> [N DET]\n((X1::Y2) (X2::Y1) ((x0 reading) = two))\n");
  // NP is the only top category here, so an NP over both words counts as a complete parse.
  e.topNode = {"NP"};
  StreamCapture out(std::cout);
  e.parsedebug = true;
  EXPECT_EQ(1, e.parse("the dog"));
  // The trace shows every word looked up in the lexicon before any key is selected. The first rule
  // to complete builds #2, and the second packs into #2 instead of adding another NP over 0-2.
  EXPECT_EQ(
      "*** STARTING PARSE ON \"the dog\"\n"
      "\n*** WORD INDEX 0, word:  the\n"
      "* Checking lexicon for full-form compounds\n"
      "  - No lexical entries found\n"
      "* Checking lexicon for full-form single words\n"
      " Check lex rule DET,1\n"
      " Unification SUCCEEDED\n"
      "Adding POS DET for the (constituent #0)\n"
      "\n* Added 1 new word entries to agenda.\n\n"
      "\n*** WORD INDEX 1, word:  dog\n"
      "* Checking lexicon for full-form compounds\n"
      "  - No lexical entries found\n"
      "* Checking lexicon for full-form single words\n"
      " Check lex rule N,1\n"
      " Unification SUCCEEDED\n"
      "Adding POS N for dog (constituent #1)\n"
      "\n* Added 1 new word entries to agenda.\n\n"
      "\n** Selecting KEY #0 of type 'DET' starting at 0 ending at 1\n"
      "ADDED ARC#0\n"
      "ADDED ARC#1\n"
      "  NP,1 (arc #0)\t: extending to create new active arc 2 ~ DET * N\n"
      "  NP,2 (arc #1)\t: extending to create new active arc 3 ~ DET * N\n"
      "* Adding KEY #0 starting at 0 ending at 1 (sent len 2) to chart\n"
      "\n** Selecting KEY #1 of type 'N' starting at 1 ending at 2\n"
      "  NP,1 (arc #2)\t: Checking for successful completion of rule: NP,1\n"
      " Constituent type 'DET'\n"
      " Key type 'N'\n"
      " Unification SUCCEEDED\n"
      " Constructing new constituent of type 'NP' covering indices 0 to 2 (Const. #2)\n"
      "  NP,2 (arc #3)\t: Checking for successful completion of rule: NP,2\n"
      " Constituent type 'DET'\n"
      " Key type 'N'\n"
      " Unification SUCCEEDED\n"
      " Packing into existing constituent of type 'NP' covering indices 0 to 2 (#2)\n"
      "* Adding KEY #1 starting at 1 ending at 2 (sent len 2) to chart\n"
      "\n** Selecting KEY #2 of type 'NP' starting at 0 ending at 2\n"
      "* Adding KEY #2 starting at 0 ending at 2 (sent len 2) to chart\n"
      "***** COMPLETE PARSE FOUND! *****\n",
      out.text());
  // Only the NP line is checked. One constituent holds both paths, separated by " | ", and both
  // completed arcs, 4 and 5.
  EXPECT_EQ("#2 NP 0-2 paths: 2:0 0 1 | 2:1 0 1 arcs: 4 5\n",
            DumpConstituents(e).substr(DumpConstituents(e).find("#2")));
  // Each packed path keys its own structure, so the two readings stay apart.
  EXPECT_EQ("((reading one))", TreeFS(e, "2:0 0 1"));
  EXPECT_EQ("((reading two))", TreeFS(e, "2:1 0 1"));
}

TEST_F(SmallGrammar, SkipAllowance) {
  // Each case gives a right-hand side, a sentence and the parse result expected.
  struct Case {
    const char* rhs;
    const char* sentence;
    int complete;
  };
  // '#' allows one skipped word or none, '#2' allows two, and '##' accepts the four skipped here.
  // Without a marker, "the red dog" fails.
  const Case kCases[] = {
      {"[DET N]", "the dog", 1},
      {"[DET N]", "the red dog", 0},
      {"[DET # N]", "the red dog", 1},
      {"[DET # N]", "the dog", 1},
      {"[DET # N]", "the red big dog", 0},
      {"[DET #2 N]", "the red big dog", 1},
      {"[DET ## N]", "the red big red big dog", 1},
  };
  for (const Case& c : kCases) {
    // A fresh engine for each case, so NP,1 rules from earlier cases are not in its store.
    TransferEngine f;
    f.topNode = {"NP"};
    ASSERT_GT(f.addNewRule(std::string("{NP,1}\nNP::NP : ") + c.rhs + " -> [DET N]\n((X1::Y1))\n"),
              0);
    ASSERT_GT(f.addNewRule(kLexicon), 0);
    EXPECT_EQ(c.complete, f.parse(c.sentence)) << c.rhs << " " << c.sentence;
  }
}

TEST_F(SmallGrammar, SkipSortingPutsTheArcWithFewerSkipsFirst) {
  // NP,1 skips both adjectives while NP,2 names them, so both complete over 0-4.
  Load(
      "{NP,1}\nNP::NP : [DET ## N] -> [DET N]\n((X1::Y1) (X2::Y2))\n"
      "{NP,2}\nNP::NP : [DET ADJ ADJ N] -> [DET N]\n((X1::Y1) (X4::Y2))\n");
  e.topNode = {"NP"};
  ASSERT_EQ(1, e.parse("the red big dog"));
  const Constituent& np = *e.constituents[static_cast<std::size_t>(e.topparse)];
  ASSERT_EQ(2u, np.arcs.size());
  // Copied because the second parse rebuilds e.constituents, which leaves np no longer usable.
  const std::vector<unsigned> found = np.arcs;
  const std::vector<std::string> paths = np.paths;
  // Without skipsort, the arc of NP,1, which has two skips, comes first.
  EXPECT_EQ("NP,1", GroupName(e, e.arcs[found[0]]->rule));

  // With skipsort, the completed arcs are ordered by skip count, fewest first.
  e.skipsort = true;
  ASSERT_EQ(1, e.parse("the red big dog"));
  const Constituent& sorted = *e.constituents[static_cast<std::size_t>(e.topparse)];
  // The same arc numbers appear in the other order, because the chart is built the same way both
  // times.
  EXPECT_EQ((std::vector<unsigned>{found[1], found[0]}), sorted.arcs);
  EXPECT_EQ(paths, sorted.paths);  // the paths keep the order they were found in
  EXPECT_EQ(0u, e.arcs[sorted.arcs[0]]->skipcount);
  EXPECT_EQ(2u, e.arcs[sorted.arcs[1]]->skipcount);
}

TEST_F(SmallGrammar, LiteralStartsARule) {
  Load("{PP,1}\nPP::PP : [\"of\" N] -> [\"de\" N]\n((X2::Y2))\n");
  e.topNode = {"PP"};
  // 'of' has no lexicon entry, so besides its literal constituent it also gets an UNK one over
  // 0-1. The PP uses the literal #0, not #1.
  EXPECT_EQ(1, e.parse("of dog"));
  // The literal is not counted, so the word also becomes unknown.
  EXPECT_EQ(
      "#0 LIT-of 0-1 'of' paths: 0\n"
      "#1 UNK 0-1 'of' [UNK,0] paths: 1\n"
      "#2 N 1-2 'dog' [N,1] paths: 2\n"
      "#3 PP 0-2 paths: 3:0 0 2 arcs: 2\n",
      DumpConstituents(e));
  // The literal constituent's structure is empty.
  EXPECT_EQ("()", TreeFS(e, "0"));
}

TEST_F(SmallGrammar, UnaryCycleEndsAndLeavesTheWordAlone) {
  // A unary N-to-N rule that copies its child's level feature.
  Load("{N,9}\nN::N : [N] -> [N]\n((X1::Y1) ((x0 level) = (x1 level)))\n");
  e.topNode = {"N"};
  EXPECT_EQ(1, e.parse("dog"));
  // The lexical constituent keeps its single reading; the rule builds a
  // phrase constituent over it, but not again over that constituent itself.
  EXPECT_EQ(
      "#0 N 0-1 'dog' [N,1] paths: 0\n"
      "#1 N 0-1 paths: 1:0 0 arcs: 1\n",
      DumpConstituents(e));
  // The top parse is the phrase #1, not the word #0, although both are N over 0-1.
  EXPECT_EQ(1, e.topparse);
}

// A unary rule, or a chain of them, that would derive a phrase constituent
// from itself is not packed into it: every walk down its trees would loop.
TEST(ChartCycles, NoConstituentIsBuiltOnItself) {
  struct Case {
    const char* grammar;
    const char* chart;
  };
  // In the first case, NP,2 over NP 0-2 would yield NP 0-2 again, so only the NP,1 path and arc 2
  // remain. In the second, X is built over NP (#3), but NP over X would be #2 built on a path
  // already containing #2, so it is not added.
  const Case kCases[] = {
      {"{NP,1}\nNP::NP : [DET N] -> [DET N]\n((X1::Y1) (X2::Y2))\n"
       "{NP,2}\nNP::NP : [NP] -> [NP]\n((X1::Y1))\n",
       "#0 DET 0-1 'the' [DET,1] paths: 0\n"
       "#1 N 1-2 'dog' [N,1] paths: 1\n"
       "#2 NP 0-2 paths: 2:0 0 1 arcs: 2\n"},
      {"{NP,1}\nNP::NP : [DET N] -> [DET N]\n((X1::Y1) (X2::Y2))\n"
       "{X,1}\nX::X : [NP] -> [NP]\n((X1::Y1))\n"
       "{NP,2}\nNP::NP : [X] -> [X]\n((X1::Y1))\n",
       "#0 DET 0-1 'the' [DET,1] paths: 0\n"
       "#1 N 1-2 'dog' [N,1] paths: 1\n"
       "#2 NP 0-2 paths: 2:0 0 1 arcs: 2\n"
       "#3 X 0-2 paths: 3:1 2:0 0 1 arcs: 4\n"},
  };
  for (const Case& c : kCases) {
    TransferEngine e;
    ASSERT_GT(e.addNewRule(c.grammar), 0);
    // Lexical entries with empty structures, "()".
    ASSERT_GT(e.addNewRule("{DET,1}\nDET::DET |: [\"the\"] -> [\"el\"] ()\n"
                           "{N,1}\nN::N |: [\"dog\"] -> [\"perro\"] ()\n"),
              0);
    e.topNode = {"NP"};
    EXPECT_EQ(1, e.parse("the dog")) << c.grammar;
    // In both cases the top parse is NP #2, built by NP,1.
    EXPECT_EQ(2, e.topparse) << c.grammar;
    EXPECT_EQ(c.chart, DumpConstituents(e)) << c.grammar;
  }
}

}  // namespace
