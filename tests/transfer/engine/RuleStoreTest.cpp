// tests/transfer/engine/RuleStoreTest.cpp
// Loading, grouping, indexing, deleting and writing the rules of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StoreSnapshot.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

using testsupport::Groups;
using testsupport::IdsInOrder;
using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::TempDir;

// The example phrase rule of the rule-file format, with a block.
const char* kNP3 =
    "{NP,3}\n"
    "NP::NP : [DET ADJ N] -> [DET N ADJ]\n"
    "(\n"
    "(X1::Y1)\n"
    "(X2::Y3)\n"
    "(X3::Y2)\n"
    "((x0 agr) = (x3 agr))\n"
    "((y2 agr) = (x3 agr))\n"
    "((y1 agr) = (y0 agr))\n"
    "(*OR* ( ((x2 deg) = pos) ) ( ((x2 deg) = sup) ))\n"
    ")\n";

// The same rule as the engine writes it, worked out by hand: registers of
// the transfer group are Y0..Y3 then X0..X3 (X3 is register 7).
const char* kNP3Written =
    "{NP,3}\n"
    "NP::NP : [DET ADJ N] -> [DET N ADJ]\n"
    "(\n"
    "; Correspondences\n"
    " (X1::Y1)\n"
    " (X2::Y3)\n"
    " (X3::Y2)\n"
    " (*score* 0)\n"
    "; Parse\n"
    " ((X0 agr) = (X3 agr))\n"
    " (*OR* (((X2 deg) = pos))\n"
    "       (((X2 deg) = sup)))\n"
    "; Transfer\n"
    " ((Y2 agr) = (X3 agr))\n"
    "; Generation\n"
    " ((Y1 agr) = (Y0 agr))\n"
    ")\n";

// Every stored number agrees with the positions: the invariant of the store.
void ExpectConsistent(const TransferEngine& e) {
  // The checks below expect exactly one lookup entry for each stored rule. ASSERT stops the check
  // at once when the counts differ.
  ASSERT_EQ(e.rulelookup.size(), e.rules.size());
  for (std::size_t n = 0; n < e.rules.size(); ++n) {
    const TRule& r = *e.rules[n];
    // rulelookup maps an ID to the rule's current position in rules, so deleting or overwriting a
    // rule must renumber every rule after it.
    EXPECT_EQ(e.rulelookup.at(r.ruleid), n) << r.ruleid;
    // ruleids maps a rule name to its set of indices, and each rule's index must be listed under
    // its name.
    EXPECT_EQ(e.ruleids.at(r.rulename).count(r.ruleindex), 1u) << r.ruleid;
    // Counting the holders across all groups checks that a rule sits in exactly one group, with no
    // copy left behind by regrouping.
    int holders = 0;
    for (const auto& g : e.parsegroups)
      for (unsigned m : g->trules) holders += m == n;
    EXPECT_EQ(holders, 1) << r.ruleid;
  }
  for (std::size_t g = 0; g < e.parsegroups.size(); ++g) {
    const ParseGroup& group = *e.parsegroups[g];
    ASSERT_FALSE(group.trules.empty());
    // Phrase-rule groups are indexed in rulefinder and lexical groups in srclexicon, under their
    // first source element. The check takes the kind of the group from its first member.
    const auto& index =
        e.rules[group.trules[0]]->type == TRule::PHRASE ? e.rulefinder : e.srclexicon;
    const auto& list = index.at(group.src_rhs.at(0));
    // A group is listed exactly once under its key.
    EXPECT_EQ(std::count(list.begin(), list.end(), g), 1) << g;
  }
}

TEST(RuleStore, WritesARuleInTheEngineLayout) {
  TransferEngine e;
  EXPECT_EQ(e.addNewRule(kNP3), 1);
  // getRule returns the written rule followed by an empty line, and an empty string for an unknown
  // ID.
  EXPECT_EQ(e.getRule("NP,3"), std::string(kNP3Written) + "\n");
  EXPECT_EQ(e.getRule("NP,4"), "");
  // 1 for each of the three = between paths, 2 for each = with a value.
  EXPECT_EQ(e.rules[0]->specificity, 7);

  // What was written reads back into the same rule.
  TransferEngine again;
  // Reading the written layout back and writing it again gives the same text.
  EXPECT_EQ(again.addNewRule(kNP3Written), 1);
  EXPECT_EQ(again.getRule("NP,3"), e.getRule("NP,3"));
}

TEST(RuleStore, GroupTextsOfARule) {
  TransferEngine e;
  e.addNewRule(kNP3);
  const TRule& r = *e.rules[0];
  EXPECT_EQ(r.getParseEquations(),
            " ((X0 agr) = (X3 agr))\n (*OR* (((X2 deg) = pos))\n       (((X2 deg) = sup)))");
  EXPECT_EQ(r.getTransferEquations(), "((Y2 agr) = (X3 agr))");
  EXPECT_EQ(r.getGenerationEquations(), "((Y1 agr) = (Y0 agr))");
  EXPECT_EQ(r.getFillEquations(), "()");
  EXPECT_EQ(r.getConstraintEquations(), "()");
  // xyalign[i] is the 0-based target position of source element i. X2::Y3 gives xyalign[1] = 2,
  // and yxalign holds the inverse map.
  EXPECT_EQ(r.xyalign, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(r.yxalign, (std::vector<int>{0, 2, 1}));
}

// Elements the layout treats specially: literals, inserted words, skips,
// an empty target side, words with quotes and backslashes, lexical rules.
TEST(RuleStore, WritesElementsOfEveryKind) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Each case gives a rule text and its expected written form, without the final empty line. The
  // cases cover a literal and skip marks, an empty target side, escapes inside a quoted word, and
  // the equation groups.
  const Case kCases[] = {
      {"{PP,1} PP::PP : [\"de\" DET # N ## ADJ #3] -> [\"of\" N] ((X3::Y2))",
       "{PP,1}\nPP::PP : [\"de\" DET # N ## ADJ#3 ] -> [\"of\" N]\n(\n; Correspondences\n"
       " (X3::Y2)\n (*score* 0)\n)\n"},
      {"{N,1} N::N : [N] -> [] ()",
       "{N,1}\nN::N : [N] -> []\n(\n; Correspondences\n (*score* 0)\n)\n"},
      {"{N,2} N::N |: [\"a\\\"b\\\\c\" \"d\"] -> [\"x\"] ((x1::y1) ((y0 form) = \"x\"))",
       "{N,2}\nN::N |: [\"a\\\"b\\\\c\" \"d\"] -> [\"x\"]\n(\n; Correspondences\n (X1::Y1)\n"
       " (*score* 0)\n; Transfer\n ((Y0 form) = x)\n)\n"},
      // A value, *DEFINED* and the other groups of a phrase rule.
      {"{VP,1} VP::VP [V NP] -> [V NP] ((x1::y1) (x2::y2) ((x1 tense) = *defined*)"
       " ((y1 agr) = (y0 agr)) ((y0 agr) = (y2 agr)) ((y1 a) = (y2 a)) ((y1 b) =c (y2 b)))",
       "{VP,1}\nVP::VP : [V NP] -> [V NP]\n(\n; Correspondences\n (X1::Y1)\n (X2::Y2)\n"
       " (*score* 0)\n; Parse\n ((X1 tense) = *DEFINED*)\n; Generation\n"
       " ((Y1 agr) = (Y0 agr))\n; Feature filling\n ((Y0 agr) = (Y2 agr))\n; Constraints\n"
       " ((Y1 a) = (Y2 a))\n ((Y1 b) =c (Y2 b))\n)\n"},
  };
  // Each written rule is also read into a new engine and must be written the same way again.
  for (const Case& c : kCases) {
    TransferEngine e;
    ASSERT_EQ(e.addNewRule(c.text), 1) << c.text;
    const std::string written = e.getRule(e.rules[0]->ruleid);
    EXPECT_EQ(written, std::string(c.written) + "\n") << c.text;
    TransferEngine again;
    ASSERT_EQ(again.addNewRule(written), 1) << written;
    EXPECT_EQ(again.getRule(e.rules[0]->ruleid), written);
  }
}

TEST(RuleStore, SavesGrammarAndLexiconFiles) {
  TempDir dir;
  TransferEngine e;
  {
    StreamCapture out(std::cout);
    // The topnode directive adds VP to the default S. The lexical entry keeps its fractional
    // score.
    e.addNewRule(std::string("(topnode VP)\n") + kNP3 +
                 "{N,1} N::N |: [\"dog\"] -> [\"perro\"] ((x1::y1) (*score* 0.5))");
    EXPECT_TRUE(e.saveGrammar(dir.file("g.trf")));
    EXPECT_TRUE(e.saveLexicon(dir.file("l.trf")));
    EXPECT_EQ(out.text(),
              "Saving to " + dir.file("g.trf") + "\nSaving to " + dir.file("l.trf") + "\n");
  }
  // The grammar file starts with the top nodes and holds only phrase rules. The lexicon file holds
  // only the lexical entry.
  EXPECT_EQ(ReadFile(dir.file("g.trf")), std::string("(topnode S VP)\n\n") + kNP3Written + "\n");
  EXPECT_EQ(ReadFile(dir.file("l.trf")),
            "{N,1}\nN::N |: [\"dog\"] -> [\"perro\"]\n(\n; Correspondences\n (X1::Y1)\n"
            " (*score* 0.5)\n)\n\n");

  // Both files load into a new engine as the same rules.
  TransferEngine again;
  EXPECT_EQ(again.loadRuleFile(dir.file("g.trf")), 1);
  EXPECT_EQ(again.loadRuleFile(dir.file("l.trf")), 1);
  EXPECT_EQ(again.getAllRules() + again.getAllLexicalRules(),
            e.getAllRules() + e.getAllLexicalRules());

  StreamCapture err(std::cerr);
  StreamCapture out(std::cout);
  // A save into a directory that does not exist returns false and reports on cerr.
  EXPECT_FALSE(e.saveGrammar(dir.file("missing/g.trf")));
  EXPECT_EQ(err.text(), "Unable to open " + dir.file("missing/g.trf") + "\n");
}

TEST(RuleStore, LoadsTheTestGrammarAndLexiconAndWritesThemBackUnchanged) {
  TempDir dir;
  TransferEngine e;
  // loadRuleFile returns how many rules it added. REFINE_TEST_DATA is the directory of the test
  // files.
  const int grammar = e.loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
  const int lexicon = e.loadRuleFile(REFINE_TEST_DATA "/lexicon.trf");
  EXPECT_GT(grammar, 5);
  EXPECT_GT(lexicon, 20);
  EXPECT_EQ(e.rules.size(), static_cast<std::size_t>(grammar + lexicon));
  ExpectConsistent(e);
  {
    StreamCapture out(std::cout);
    e.saveGrammar(dir.file("g.trf"));
    e.saveLexicon(dir.file("l.trf"));
  }
  TransferEngine again;
  EXPECT_EQ(again.loadRuleFile(dir.file("g.trf")), grammar);
  EXPECT_EQ(again.loadRuleFile(dir.file("l.trf")), lexicon);
  EXPECT_EQ(again.getAllRules(), e.getAllRules());
  EXPECT_EQ(again.getAllLexicalRules(), e.getAllLexicalRules());
  // Saving and loading again also keeps the order of the rules in the store.
  EXPECT_EQ(IdsInOrder(again), IdsInOrder(e));
}

TEST(RuleStore, RulesWithTheSameSourceSideAndParseEquationsShareAGroup) {
  TransferEngine e;
  e.addNewRule(
      "{NP,1} NP::NP [DET N] -> [DET N] ((x1::y1) (x2::y2) ((x0 agr) = (x2 agr)))\n"
      "{NP,2} NP::NP [DET N] -> [N] ((x2::y1) ((x0 agr) = (x2 agr)) ((y0 a) = (x0 a)))\n"
      "{NP,3} NP::NP [DET N] -> [N] ((x2::y1) ((x0 agr) = (x1 agr)))\n"
      "{NP,4} NP::NP [DET # N] -> [N] ((x2::y1) ((x0 agr) = (x2 agr)))\n"
      "{NP,5} NP::NP [N] -> [N] ((x1::y1))\n"
      "{D,1} DET::DET |: [\"the\"] -> [\"el\"] ((x1::y1))\n"
      "{D,2} DET::DET |: [\"the\"] -> [\"la\"] ((x1::y1))\n");
  // Groups prints each group as its number followed by its member IDs, then each index key
  // followed by its groups. NP,1 and NP,2 share a group because their source side and parse
  // equation match; their different targets do not matter. NP,3 has another parse equation, NP,4
  // has a skip mark, and the D rules share the word "the".
  EXPECT_EQ(Groups(e),
            "0: NP,1 NP,2\n1: NP,3\n2: NP,4\n3: NP,5\n4: D,1 D,2\n"
            "DET -> 0 1 2\nN -> 3\nthe -> 4\n");
  ExpectConsistent(e);
  // Position 5 holds D,1, which is read as a lexical rule because of "|:".
  EXPECT_EQ(e.rules[5]->type, TRule::LEX);
}

TEST(RuleStore, GroupScoreIsTheHighestOfItsMembersAndSortingOrdersMembers) {
  TransferEngine e;
  e.addNewRule(
      "{A,1} A::A [B] -> [B] ((*score* 1))\n"
      "{A,2} A::A [B] -> [B] ((*score* 3))\n"
      "{A,3} A::A [B] -> [B] ((*score* 2))\n"
      "{A,4} A::A [B] -> [B] ((*score* 3))\n");
  ASSERT_EQ(e.parsegroups.size(), 1u);
  // The group score is the highest member score: max(1, 3, 2, 3) = 3.
  EXPECT_EQ(e.parsegroups[0]->score, 3);
  e.sortTransferRules();
  // Sorting orders the members by falling score, and keeps equal scores in the order they were
  // added. A,2 and A,4 score 3, then A,3 scores 2, then A,1 scores 1, which gives positions 1, 3,
  // 2, 0.
  EXPECT_EQ(e.parsegroups[0]->trules, (std::vector<unsigned>{1, 3, 2, 0}));
}

TEST(RuleStore, DuplicateIdsAreRefusedOrOverwritten) {
  TempDir dir;
  const std::string file = dir.write("g.trf",
                                     "{A,1} A::A [B] -> [B] ()\n"
                                     "{A,2} A::A [C] -> [C] ()\n"
                                     "{A,3} A::A [D] -> [D] ()\n");
  TransferEngine e;
  EXPECT_EQ(e.loadRuleFile(file), 3);
  {
    StreamCapture err(std::cerr);
    // Without overwritedups, every duplicate ID is refused with a message and nothing is added.
    EXPECT_EQ(e.loadRuleFile(file), 0);
    EXPECT_EQ(err.text(),
              "Already have a rule with the ID: A,1\nSkipping rule...\n"
              "Already have a rule with the ID: A,2\nSkipping rule...\n"
              "Already have a rule with the ID: A,3\nSkipping rule...\n");
  }
  e.overwritedups = true;
  // An overwrite does not count as an added rule, so the result is 0. The new A,1 moves behind the
  // other rules.
  EXPECT_EQ(e.addNewRule("{A,1} A::A [E] -> [E] ()"), 0);
  EXPECT_EQ(IdsInOrder(e), "A,2 A,3 A,1 ");
  EXPECT_EQ(e.rules[2]->src_rhs[0], "E");
  // Loading the file again overwrites all three rules, one after another in file order, which
  // brings back A,1 A,2 A,3.
  EXPECT_EQ(e.loadRuleFile(file), 0);
  EXPECT_EQ(IdsInOrder(e), "A,1 A,2 A,3 ");
  ExpectConsistent(e);
}

TEST(RuleStore, ReloadingAFileOverItself) {
  // Every group of the test grammar has one member: each is emptied and
  // made again behind the others, in the order it had.
  TransferEngine e;
  ASSERT_GT(e.loadRuleFile(REFINE_TEST_DATA "/grammar.trf"), 0);
  const std::string before = Snapshot(e);
  e.overwritedups = true;
  // With every rule overwritten, the count is 0, and each one-member group is rebuilt in its old
  // order, so the snapshot is unchanged.
  EXPECT_EQ(e.loadRuleFile(REFINE_TEST_DATA "/grammar.trf"), 0);
  ExpectConsistent(e);
  EXPECT_EQ(Snapshot(e), before);

  // The test lexicon has groups of several members, which are never
  // emptied: reloading it leaves what replacing its entries one by one
  // leaves.
  TransferEngine whole;
  TransferEngine oneByOne;
  for (TransferEngine* engine : {&whole, &oneByOne}) {
    engine->loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
    engine->loadRuleFile(REFINE_TEST_DATA "/lexicon.trf");
    engine->overwritedups = true;
  }
  std::vector<std::string> entries;
  // getRule gives the text of each lexical entry, in store order.
  for (const auto& r : oneByOne.rules)
    if (r->type != TRule::PHRASE) entries.push_back(oneByOne.getRule(r->ruleid));
  EXPECT_EQ(whole.loadRuleFile(REFINE_TEST_DATA "/lexicon.trf"), 0);
  // Each text replaces an entry that already exists, so each call returns 0.
  for (const std::string& text : entries) EXPECT_EQ(oneByOne.addNewRule(text), 0);
  ExpectConsistent(whole);
  EXPECT_EQ(Snapshot(whole), Snapshot(oneByOne));
}

// Rules that replace others within one file, one at a time in the file's
// order, leave the store that adding them one by one leaves: numbers, group
// membership and order, emptied groups and the indices.
TEST(RuleStore, ReplacingWithinOneFileEqualsReplacingRuleByRule) {
  const std::vector<std::string> first = {
      "{NP,1} NP::NP [DET N] -> [DET N] ((x1::y1) (x2::y2) ((x0 agr) = (x2 agr)))",
      "{NP,2} NP::NP [DET N] -> [N] ((x2::y1) ((x0 agr) = (x2 agr)) (*score* 2))",
      "{NP,3} NP::NP [N] -> [N] ((x1::y1))",
      "{D,1} DET::DET |: [\"the\"] -> [\"el\"] ((x1::y1))",
      "{D,2} DET::DET |: [\"the\"] -> [\"la\"] ((x1::y1))",
      "{D,3} DET::DET |: [\"a\"] -> [\"un\"] ((x1::y1))",
      "{VP,1} VP::VP [V NP] -> [V NP] ((x1::y1) (x2::y2))"};
  const std::vector<std::string> second = {
      "{NP,1} NP::NP [DET N] -> [DET N] ((x1::y1) (x2::y2) ((x0 agr) = (x2 agr)))",
      "{NP,3} NP::NP [ADJ N] -> [N] ((x2::y1))",
      "{D,3} DET::DET |: [\"a\"] -> [\"una\"] ((x1::y1))",
      "{NP,9} NP::NP [N] -> [N] ((x1::y1))",
      "{D,1} DET::DET |: [\"a\"] -> [\"uno\"] ((x1::y1))",
      "{NP,2} NP::NP [DET N] -> [N] ((x2::y1) ((x0 agr) = (x2 agr)))",
      "{NP,3} NP::NP [N] -> [N] ((x1::y1) (*score* 5))",
      "{D,2} DET::DET |: [\"the\"] -> [\"la\"] ((x1::y1))"};
  auto join = [](const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += t + "\n";
    return out;
  };
  TransferEngine whole;
  TransferEngine ruleByRule;
  whole.addNewRule(join(first));
  ruleByRule.addNewRule(join(first));
  whole.overwritedups = ruleByRule.overwritedups = true;
  // Only NP,9 is a new ID, so loading the whole text adds 1. NP,3 is replaced twice within the
  // same text.
  EXPECT_EQ(whole.addNewRule(join(second)), 1);
  int added = 0;
  for (const std::string& t : second) added += ruleByRule.addNewRule(t);
  EXPECT_EQ(added, 1);
  ExpectConsistent(whole);
  EXPECT_EQ(Snapshot(whole), Snapshot(ruleByRule));
  // The replaced rules moved behind the others in the order they came.
  EXPECT_EQ(IdsInOrder(whole), "VP,1 NP,1 D,3 NP,9 D,1 NP,2 NP,3 D,2 ");
}

TEST(RuleStore, DeletingRenumbersRulesGroupsAndIndices) {
  TransferEngine e;
  e.addNewRule(
      "{NP,1} NP::NP [N] -> [N] ()\n"
      "{D,1} DET::DET |: [\"the\"] -> [\"el\"] ()\n"
      "{NP,2} NP::NP [N] -> [N] ()\n"
      "{D,2} DET::DET |: [\"a\"] -> [\"un\"] ()\n");
  e.addWatch("NP,1");
  e.addRuleFail("NP,1");
  e.rulefilters["NP"] = 1;
  // deleteRule with an unsigned argument takes a position. The watch, the fail entry and the NP
  // filter with index 1 all belonged to NP,1 and go with it.
  EXPECT_TRUE(e.deleteRule(0u));
  EXPECT_EQ(IdsInOrder(e), "D,1 NP,2 D,2 ");
  // NP,2 stays in group 0, and every later rule number drops by one.
  EXPECT_EQ(Groups(e), "0: NP,2\n1: D,1\n2: D,2\nN -> 0\na -> 2\nthe -> 1\n");
  EXPECT_TRUE(e.rulewatches.empty());
  EXPECT_TRUE(e.rulefaillist.empty());
  EXPECT_TRUE(e.rulefilters.empty());
  ExpectConsistent(e);

  // The only member of a group: the group goes and later groups move down.
  // A word left without groups is no longer listed at all.
  EXPECT_TRUE(e.deleteRule(std::string("D,1")));
  EXPECT_EQ(Groups(e), "0: NP,2\n1: D,2\nN -> 0\na -> 1\n");
  ExpectConsistent(e);

  // An out-of-range position and an unknown ID both return false and change nothing.
  EXPECT_FALSE(e.deleteRule(7u));
  EXPECT_FALSE(e.deleteRule(std::string("X,9")));
  // A count above the number of rules, or a negative count, removes nothing.
  e.deleteLastNRules(3);  // more than there are: nothing
  e.deleteLastNRules(-1);
  EXPECT_EQ(IdsInOrder(e), "NP,2 D,2 ");
  e.deleteLastNRules(2);
  EXPECT_EQ(IdsInOrder(e), "");
  // Removing every rule also empties the groups and the name index.
  EXPECT_TRUE(e.parsegroups.empty());
  EXPECT_TRUE(e.ruleids.empty());
}

TEST(RuleStore, RulesWithoutIdTakeTheNextFreeIndexOfTheirCategory) {
  TransferEngine e;
  e.addNewRule("{NP,0} NP::NP [N] -> [N] ()\n{NP,7} NP::NP [A] -> [A] ()\n");
  // A rule without an ID takes one more than the highest index of its name: max(0, 7) + 1 = 8.
  e.addNewRule("NP::NP [B] -> [B] ()");
  EXPECT_EQ(IdsInOrder(e), "NP,0 NP,7 NP,8 ");
  e.deleteRule(std::string("NP,8"));
  // After NP,8 is deleted, the highest index is 7 again, so the next rule without an ID gets 8
  // again.
  e.addNewRule("NP::NP [C] -> [C] ()");
  EXPECT_EQ(IdsInOrder(e), "NP,0 NP,7 NP,8 ");

  // The largest index leaves no "one more": the lowest free index is used
  // rather than overflowing into a negative one.
  TransferEngine top;
  top.addNewRule("{NP,2147483647} NP::NP [N] -> [N] ()\n{NP,0} NP::NP [A] -> [A] ()\n");
  // With 2147483647 taken, one more would overflow, so the lowest free index is used: 0 is taken
  // and 1 is free.
  top.addNewRule("NP::NP [B] -> [B] ()");
  EXPECT_EQ(IdsInOrder(top), "NP,2147483647 NP,0 NP,1 ");
}

TEST(RuleStore, ScoresFollowTheScoreSettings) {
  const char* rule = "{A,1} A::A [B] -> [B] ((*score* 0.01))";
  TransferEngine plain;
  plain.addNewRule("{A,0} A::A [B] -> [B] ()");
  plain.addNewRule(rule);
  EXPECT_FLOAT_EQ(plain.rules[0]->score, 0);
  EXPECT_FLOAT_EQ(plain.rules[1]->score, 0.01f);

  TransferEngine logs;
  logs.logdomain = true;
  logs.addNewRule("{A,0} A::A [B] -> [B] ()");
  logs.addNewRule(rule);
  // In the log domain a missing score becomes -10, and 0.01 becomes log10(0.01) = -2.
  EXPECT_FLOAT_EQ(logs.rules[0]->score, -10);
  EXPECT_FLOAT_EQ(logs.rules[1]->score, -2);
  // The default log score is not written.
  EXPECT_EQ(logs.getRule("A,0").find("*score*"), std::string::npos);
  {
    StreamCapture err(std::cerr);
    // A negative score is refused with a message and falls back to -10, while 0 becomes minus
    // infinity.
    logs.addNewRule("{A,2} A::A [B] -> [B] ((*score* -1))\n{A,3} A::A [B] -> [B] ((*score* 0))");
    EXPECT_EQ(err.text(), "Rule A,2: score -1 is not usable; score equation ignored\n");
  }
  EXPECT_FLOAT_EQ(logs.rules[2]->score, -10);
  EXPECT_TRUE(std::isinf(logs.rules[3]->score));

  TransferEngine random;
  // With randomscores set, every rule gets a whole number from 0 to 1000, whatever its score
  // equation says.
  random.randomscores = true;
  for (int i = 0; i < 20; ++i)
    random.addNewRule("{A," + std::to_string(i) + "} A::A [B] -> [B] ((*score* 0.01))");
  ASSERT_EQ(random.rules.size(), 20u);
  for (const auto& r : random.rules) {
    EXPECT_GE(r->score, 0);
    EXPECT_LE(r->score, 1000);
    EXPECT_EQ(r->score, std::floor(r->score));
  }
}

TEST(RuleStore, LeftCornerSets) {
  TransferEngine e;
  e.addNewRule(
      "S::S [NP VP] -> [NP VP] ()\n"
      "NP::NP [DET N] -> [DET N] ()\n"
      "VP::VP [V NP] -> [V NP] ()\n"
      "DET::DET |: [\"the\"] -> [\"el\"] ()\n");
  // computeNonterms runs first. The nonterminals are the categories on the left of rules, so V and
  // N, which head no rule, are left out.
  e.computeNonterms();
  e.computeFirst();
  EXPECT_EQ(e.nonterms, (std::set<std::string>{"DET", "NP", "S", "VP"}));
  // The first sets are closed over left corners: S starts with NP, and NP starts with DET. Each
  // set also holds its own category, and VP starts with V, a terminal, so its set holds only VP.
  EXPECT_EQ(e.curfirst["S"], (std::set<std::string>{"DET", "NP", "S"}));
  EXPECT_EQ(e.curfirst["NP"], (std::set<std::string>{"DET", "NP"}));
  EXPECT_EQ(e.curfirst["VP"], (std::set<std::string>{"VP"}));
  EXPECT_EQ(e.curfirst["DET"], (std::set<std::string>{"DET"}));
}

TEST(RuleStore, ReadsDirectivesAndLiterals) {
  TransferEngine e;
  e.addNewRule(
      "(openclass N V N) (topnode VP) (debug) (debug)\n"
      "PP::PP [\"de\" N] -> [N] ((x2::y1))");
  // openclass keeps repeats in their order, and topnode adds to the default S.
  EXPECT_EQ(e.openclass, (std::vector<std::string>{"N", "V", "N"}));
  EXPECT_EQ(e.topNode, (std::set<std::string>{"S", "VP"}));
  EXPECT_EQ(e.debug, 0);
  // A quoted source word goes into literals and appears on the source side as "LIT-" plus the
  // word. Its xyalign entry is -1, since no target element answers it.
  EXPECT_EQ(e.literals, (std::set<std::string>{"de"}));
  EXPECT_EQ(e.rules[0]->src_rhs, (std::vector<std::string>{"LIT-de", "N"}));
  EXPECT_EQ(e.rules[0]->xyalign, (std::vector<int>{-1, 0}));
}

TEST(RuleStore, CasePolicyAppliesToEverythingButSingleQuotedWords) {
  TransferEngine e;
  e.normalizecase = 1;
  // Policy 1 upper-cases categories, features and values. The single-quoted words keep their case
  // and are written with double quotes or with no quotes at all.
  e.addNewRule("{np,1} np::np [n] -> [n 'de'] ((x1::y1) ((x0 agr) = sg) ((y2 f) = 'low'))");
  EXPECT_EQ(e.getRule("NP,1"),
            "{NP,1}\nNP::NP : [N] -> [N \"de\"]\n(\n; Correspondences\n (X1::Y1)\n"
            " (*score* 0)\n; Parse\n ((X0 AGR) = SG)\n; Generation\n ((Y2 F) = low)\n)\n\n");
}

// A source element aligned a second time frees the target element it had.
TEST(RuleStore, RealigningASourceElementFreesItsFormerTarget) {
  TransferEngine e;
  // The second alignment moves x1 to y2 and leaves y1 with no partner: xyalign becomes {1, -2} and
  // yxalign becomes {-2, 0}, where -2 marks an element with no partner.
  e.addNewRule("{A,1} A::A [B C] -> [B C] ((x1::y1) (x1::y2))");
  EXPECT_EQ(e.rules[0]->xyalign, (std::vector<int>{1, -2}));
  EXPECT_EQ(e.rules[0]->yxalign, (std::vector<int>{-2, 0}));
}

TEST(RuleStore, RefusedInputLeavesTheStoreUnchanged) {
  TempDir dir;
  TransferEngine e;
  e.addNewRule("{A,1} A::A [B] -> [B] ()");
  const std::string before = e.getAllRules();
  StreamCapture err(std::cerr);
  // Each bad text must return 0 and leave the store and its invariant unchanged. Errors go to
  // cerr, which is captured.
  const char* kBad[] = {
      "{A,2} A::A [B] -> [B] ((x0::y1))",           // 0 in an alignment
      "{A,3} A::A [B] -> [B] (((x0 a) = (x2 a)))",  // register above the source
      "{A,4} A::A [B] -> [B] ((x1::y1)",            // cut off by the end
      "{A,5} A::A [B] -> (",                        // no target side
      "",                                           // nothing at all
      "\"unterminated",
  };
  for (const char* text : kBad) {
    EXPECT_EQ(e.addNewRule(text), 0) << text;
    EXPECT_EQ(e.getAllRules(), before) << text;
    ExpectConsistent(e);
  }
  EXPECT_EQ(e.loadRuleFile(dir.file("none.trf")), 0);
  EXPECT_NE(err.text().find("Unable to open " + dir.file("none.trf") + ".\n"), std::string::npos);
  EXPECT_NE(err.text().find("**ERROR** ENTRY A,2 WAS MALFORMED\n"), std::string::npos);
  // A directory is no rule file, whichever way it is loaded.
  EXPECT_EQ(e.loadRuleFile(dir.path()), 0);
  EXPECT_EQ(e.loadLexiconFile(dir.path()), 0);
  const std::string unable = "Unable to open " + dir.path() + ".\n";
  const std::string text = err.text();
  EXPECT_NE(text.find(unable + unable), std::string::npos) << text;
  EXPECT_EQ(e.getAllRules(), before);
}

TEST(RuleStore, ClearallEmptiesTheStoreButKeepsTopNodesAndContextScores) {
  TransferEngine e;
  e.addNewRule("(topnode VP) {A,1} A::A [\"x\" B] -> [B] ((x2::y1))");
  e.contextscores["a b"] = 1;
  // clearall keeps topNode and contextscores, and it frees the IDs, so A,1 can be added again as a
  // new rule.
  e.clearall();
  EXPECT_TRUE(e.rules.empty() && e.parsegroups.empty() && e.rulefinder.empty() &&
              e.rulelookup.empty() && e.ruleids.empty() && e.literals.empty());
  EXPECT_EQ(e.topNode.size(), 2u);
  EXPECT_EQ(e.contextscores.size(), 1u);
  EXPECT_EQ(e.addNewRule("{A,1} A::A [B] -> [B] ()"), 1);
}

TEST(RuleStore, PrintsRulesAndTheRuleFinder) {
  TransferEngine e;
  e.addNewRule("{A,1} A::A [B] -> [B] ()\n{A,2} A::A [B C] -> [B] ()\n");
  StreamCapture out(std::cout);
  // printRule prints an empty line and then the rule. An unknown ID or an out-of-range position
  // prints nothing.
  e.printRule(std::string("A,1"));
  e.printRule(std::string("Z,1"));
  e.printRule(5u);
  // printRuleFinder lists each rule in the groups under the key with its number and ID, and prints
  // nothing for an unknown key.
  e.printRuleFinder("B");
  e.printRuleFinder("Q");
  EXPECT_EQ(out.text(),
            "\n{A,1}\nA::A : [B] -> [B]\n(\n; Correspondences\n (*score* 0)\n)\n\n"
            "In firstrhs_rules 0 A,1\nIn firstrhs_rules 1 A,2\n");
}

TEST(RuleStore, ReadsContextScores) {
  TempDir dir;
  const std::string file = dir.write("ctx.txt",
                                     "; comment\n"
                                     "# comment\n"
                                     "\n"
                                     "NP VP\t0.5\n"
                                     "DET N\t-2\r\n"
                                     "no tab here\n"
                                     "A B\tnot a number\n");
  TransferEngine e;
  StreamCapture err(std::cerr);
  // Lines starting with ";" or "#" and empty lines are skipped. A tab splits the context from the
  // score, and a trailing carriage return is dropped. Other lines are reported with their 1-based
  // line number.
  e.loadContextScores(file);
  EXPECT_EQ(e.contextscores, (std::map<std::string, double>{{"DET N", -2}, {"NP VP", 0.5}}));
  EXPECT_EQ(err.text(), file + ":6: expected a context, a tab and a score; line skipped\n" + file +
                            ":7: expected a context, a tab and a score; line skipped\n");
  e.loadContextScores(dir.file("none"));
  EXPECT_NE(err.text().find("Unable to open " + dir.file("none") + ".\n"), std::string::npos);
}

TEST(RuleStore, DebugTraceOfStoringRules) {
  TransferEngine e;
  e.debug = 1;
  e.overwritedups = true;
  StreamCapture out(std::cout);
  StreamCapture err(std::cerr);
  // With debug set, each stored rule is traced. The second A,1 reports the overwrite before it is
  // added, and nothing goes to cerr.
  e.addNewRule("{A,1} A::A [B] -> [B] ()\n{A,1} A::A [C] -> [C] ()");
  const std::string rule1 = "{A,1}\nA::A : [B] -> [B]\n(\n; Correspondences\n (*score* 0)\n)\n";
  const std::string rule2 = "{A,1}\nA::A : [C] -> [C]\n(\n; Correspondences\n (*score* 0)\n)\n";
  EXPECT_EQ(out.text(), "\n** NEW RULE\n Rule score 0\n Adding rule with ID A,1\n\n" + rule1 +
                            "\n\n** NEW RULE\n Rule score 0\n Overwriting existing rule A,1\n"
                            " Adding rule with ID A,1\n\n" +
                            rule2 + "\n");
  EXPECT_EQ(err.text(), "");
}

}  // namespace
