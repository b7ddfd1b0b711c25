// tests/transfer/engine/TargetAssemblyTest.cpp
// Lexical transfer and target assembly on target trees built by hand as the
// transfer search leaves them: candidates, the order of combinations, the
// fill and constraint passes, translations, tree texts, lattice lines and
// the lexical-only translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rules/ParseTree.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// Every rule file the fixture and its tests load is read from the data directory under the test
// source tree that REFINE_TEST_SRC gives.
const std::string kData = std::string(REFINE_TEST_SRC) + "/data";

// A structure whose only feature is num.
UKernel::FStruc Num(const std::string& value) {
  UKernel::FStruc fs;
  // pseudoUnify on the one-step path (num) sets the single feature, which prints flat as ((num
  // sg)) or ((num pl)) in the expectations below.
  fs.pseudoUnify(UKernel::Path{UKernel::Symbol("num")}, UKernel::Value(UKernel::Symbol(value)));
  return fs;
}

// Puts "|" between items only once out is non-empty, so {"a0 b0", "a1 b0"} gives "a0 b0|a1 b0" and
// an empty vector gives "".
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : "|") + s;
  return out;
}

// Builds target trees node by node, the way the transfer search leaves them, on an engine loaded
// with the assembly grammar and lexicon, then runs the lexical stage of a TransferCall whose
// outputs land in the fixture's vectors.
class TargetAssembly : public ::testing::Test {
 protected:
  void SetUp() override {
    // indentPrint is a static setting shared by every structure. It is saved here and restored in
    // TearDown so that structures print on one line only for this fixture.
    indented_ = UKernel::FStruc::indentPrint;
    UKernel::FStruc::indentPrint = false;
    // loadRuleFile must report at least one rule, or every test below would see an empty rule
    // store.
    ASSERT_GT(e.loadRuleFile(kData + "/assembly-grammar.trf"), 0);
    ASSERT_GT(e.loadRuleFile(kData + "/assembly-lexicon.trf"), 0);
    // The chart constituent being translated: words 0 to 2.
    auto source = std::make_unique<Constituent>();
    source->type = "S";
    source->start = 0;
    source->end = 3;
    // The chart holds this one S constituent over words 0 to 2, with end 3. Its start and end set
    // the span written on lattice lines; the printed end is one less, so 0..3 shows as 0 2.
    e.constituents.push_back(std::move(source));
    // Each test starts with a fresh call, so SetUp must load the rules before the call is made.
    NewCall();
  }
  void TearDown() override { UKernel::FStruc::indentPrint = indented_; }

  void NewCall() {
    // The call writes into these fixture vectors, which the tests read after lexicalStage, so they
    // are emptied before each new call. prefixes keeps its single empty entry.
    translations.clear();
    fstructs.clear();
    traces.clear();
    sources.clear();
    wordfss.clear();
    call = std::make_unique<TransferCall>(0, translations, fstructs, wordfss, traces, sources,
                                          prefixes);
    // This text is what the sources output and the lattice lines report as the source.
    call->sourcetext = "the house sleeps";
  }

  // Appends a node and returns its index in tconstituents. Start, end and srcindex of -1 mean the
  // node has no source span. A parent must already own an arc, as Phrase gives it, because the
  // child index is appended to the parent's first arc. Children therefore keep the order of the
  // calls.
  unsigned Add(const std::string& type, Constituent::statuses status, int parent) {
    auto c = std::make_unique<Constituent>();
    c->type = type;
    c->status = status;
    c->start = c->end = -1;
    c->srcindex = -1;
    const unsigned n = static_cast<unsigned>(call->tconstituents.size());
    call->tconstituents.push_back(std::move(c));
    if (parent >= 0) {
      const Constituent& p = *call->tconstituents[static_cast<unsigned>(parent)];
      call->tarcs[p.arcs[0]]->indices.push_back(n);
    }
    return n;
  }
  // A phrase node with the target arc of rule `ruleid`; -1 makes the top node.
  unsigned Phrase(int parent, const std::string& ruleid) {
    // at() throws for a rule id the loaded files do not define.
    const TRule& r = *e.rules[e.rulelookup.at(ruleid)];
    const unsigned n =
        Add(r.tgt_lhs, parent < 0 ? Constituent::INSERT : Constituent::TRANSFER, parent);
    // The top node's rule id is what later shows as e.toprule, for example "S,1".
    if (parent < 0) call->tmptoprule = ruleid;
    auto arc = std::make_unique<Arc>();
    arc->rule = e.rulelookup.at(ruleid);
    arc->status = Arc::TRANSFER;
    // The arc index is taken before the push, so it equals the arc's position in tarcs.
    call->tconstituents[n]->arcs.push_back(static_cast<unsigned>(call->tarcs.size()));
    call->tarcs.push_back(std::move(arc));
    return n;
  }
  // A leaf aligned with source word `word` at `srcindex`.
  unsigned Transferred(unsigned parent, const std::string& type, const std::string& word,
                       int srcindex, const std::string& num = "") {
    const unsigned n = Add(type, Constituent::TRANSFER, static_cast<int>(parent));
    Constituent& c = *call->tconstituents[n];
    // The leaf takes the first source lexicon entry of the word. backup_fs, when given, holds the
    // structure the leaf carries into the lexical equations.
    c.lexrule = e.srclexicon.at(word).front();
    c.srcindex = srcindex;
    if (!num.empty()) c.backup_fs = Num(num);
    // tlex order is the leaf order that the traces number as "Lex rule 0", "Lex rule 1" and so on.
    call->tlex.push_back(n);
    return n;
  }
  unsigned Created(unsigned parent, const std::string& type) {
    // A created leaf has no word and no lexrule. Its candidates are the lexical rules of its
    // category.
    const unsigned n = Add(type, Constituent::CREATE, static_cast<int>(parent));
    call->tlex.push_back(n);
    return n;
  }
  unsigned Inserted(unsigned parent, const std::string& word) {
    const unsigned n = Add(word, Constituent::INSERT, static_cast<int>(parent));
    // The literal word is both type and word. It shows in tree texts as (LITERAL 'que').
    call->tconstituents[n]->word = word;
    call->tlex.push_back(n);
    return n;
  }

  // PAIR,1 over the source words x (a0 a1 a2) and y (b0 b1 b2).
  void PairTree() {
    // Three candidates each for A and B give nine combinations.
    const unsigned top = Phrase(-1, "PAIR,1");
    Transferred(top, "A", "x", 0);
    Transferred(top, "B", "y", 1);
  }
  // S,1 over NP,1 (the house) and the verb: the determiner's four
  // candidates agree with the noun's two in the constraint pass.
  void SentenceTree(const std::string& topnum = "") {
    const unsigned top = Phrase(-1, "S,1");
    // A top-level num value is what lets the fill pass reject singular combinations.
    if (!topnum.empty()) call->tconstituents[top]->backup_fs = Num(topnum);
    const unsigned np = Phrase(static_cast<int>(top), "NP,1");
    Transferred(np, "DET", "the", 0);
    Transferred(np, "N", "house", 1);
    Transferred(top, "V", "sleeps", 2);
  }

  bool indented_ = true;
  TransferEngine e;
  // prefixes starts with one empty string and is never cleared by NewCall.
  std::vector<std::string> translations, fstructs, traces, sources, prefixes{""};
  std::vector<std::vector<std::string>> wordfss;
  std::unique_ptr<TransferCall> call;
};

TEST_F(TargetAssembly, FirstTranslationWithItsTreeTextAndStructures) {
  SentenceTree();
  // With findalltrans off, the stage stops after the first combination that passes.
  e.lexicalStage(*call);
  EXPECT_TRUE(call->found);
  EXPECT_EQ(1u, call->totalTranslations);
  EXPECT_EQ("la casa duerme", Join(translations));
  EXPECT_EQ("((S,1 (NP,1 (DET,2 'la') (N,1 'casa') ) (V,1 'duerme') ) )", Join(traces));
  EXPECT_EQ("the house sleeps", Join(sources));
  // The top node's structure after the fill pass; each leaf's candidate.
  EXPECT_EQ("((num sg))", Join(fstructs));
  ASSERT_EQ(1u, wordfss.size());
  // wordfss holds one list per translation, with one entry per leaf in tlex order. The verb's
  // candidate has the empty structure ().
  EXPECT_EQ("((gen f) (num sg))|((gen f) (num sg))|()", Join(wordfss[0]));
  EXPECT_EQ("S,1", e.toprule);

  // The tree text reads back with one leaf per word of the translation.
  ParseTree tree;
  tree.ProcessCStructureIntoTree(traces[0]);
  ASSERT_EQ(3, tree.GetNumLeaves());
  EXPECT_EQ("DET,2", tree.GetLeaf(0)->Label);
  EXPECT_EQ("'casa'", tree.GetLeaf(1)->Word);
  // Leaves 1 and 2 are casa and duerme, whose lowest common rule is NP,1.
  EXPECT_EQ("NP,1", tree.GetCommonRule(1, 2));
}

TEST_F(TargetAssembly, ConstraintAndFillFailuresRejectCombinations) {
  e.findalltrans = true;
  SentenceTree();
  e.lexicalStage(*call);
  // el/los with casa(s) fail the gender constraint, la casas and las casa
  // the number constraint.
  EXPECT_EQ("la casa duerme|las casas duerme", Join(translations));

  // A plural sentence node lets the fill pass reject the singular.
  NewCall();
  SentenceTree("pl");
  e.lexicalStage(*call);
  EXPECT_EQ("las casas duerme", Join(translations));
  EXPECT_EQ("((num pl))", Join(fstructs));
}

TEST_F(TargetAssembly, CombinationsByDepthAndTheirLimits) {
  e.findalltrans = true;
  PairTree();
  e.lexicalStage(*call);
  // Combinations come by depth, the highest candidate index used. Depth 0 gives a0 b0, depth 1
  // gives a1 b0, a0 b1, a1 b1, and depth 2 gives the five that use a2 or b2.
  EXPECT_EQ("a0 b0|a1 b0|a0 b1|a1 b1|a2 b0|a2 b1|a0 b2|a1 b2|a2 b2", Join(translations));
  EXPECT_EQ(9u, call->totalTranslations);

  e.uselimits = true;
  // With limits on, only the first two combinations in depth order are tried.
  e.lexcombolimit = 2;
  NewCall();
  PairTree();
  e.lexicalStage(*call);
  EXPECT_EQ("a0 b0|a1 b0", Join(translations));

  // One transfer tree may give translimit + 1 translations.
  e.lexcombolimit = 100;
  e.translimit = 3;
  NewCall();
  PairTree();
  e.lexicalStage(*call);
  // A translimit of 3 still lets a fourth translation through.
  EXPECT_EQ("a0 b0|a1 b0|a0 b1|a1 b1", Join(translations));
}

TEST_F(TargetAssembly, LexpruneOrdersByAscendingScoreAndKeepsTheFirstCandidates) {
  e.findalltrans = true;
  e.lexprune = 1;
  const unsigned top = Phrase(-1, "PAIR,1");
  Transferred(top, "A", "x", 0);
  Transferred(top, "C", "z", 1);  // scores 0.9 0.5 0.1 0.7
  e.lexicalStage(*call);
  // lexprune 1 keeps two candidates per leaf. C's scores sorted ascending are 0.1, 0.5, 0.7, 0.9,
  // so c01 and c05 remain, and A keeps a0 and a1.
  EXPECT_EQ("a0 c01|a1 c01|a0 c05|a1 c05", Join(translations));
}

TEST_F(TargetAssembly, FailListAndOneTimeFilters) {
  e.findalltrans = true;
  // A,1 is on the fail list, which removes a0.
  e.rulefaillist.insert("A,1");
  PairTree();
  call->attemptfilters["B"] = 2;  // only B,2 may be used
  e.lexicalStage(*call);
  // Without a0 and with only b1 allowed, depth order leaves a1 b1, then a2 b1.
  EXPECT_EQ("a1 b1|a2 b1", Join(translations));
}

TEST_F(TargetAssembly, LeafWithoutCandidateFailsTheTree) {
  // V has no entry for x; the created category has no rule at all.
  for (const char* type : {"TRANSFER", "CREATE"}) {
    NewCall();
    const unsigned top = Phrase(-1, "PAIR,1");
    Transferred(top, "A", "x", 0);
    if (std::string(type) == "TRANSFER")
      Transferred(top, "V", "x", 1);
    else
      Created(top, "NOSUCH");
    e.lexicalStage(*call);
    EXPECT_FALSE(call->found) << type;
    EXPECT_EQ(0u, call->totalTranslations) << type;
  }
}

TEST_F(TargetAssembly, InsertedAndCreatedLeavesAndSourcePositions) {
  e.findalltrans = true;
  // With showtrace 3, lexical leaves carry a suffix that here is one more than their srcindex. A
  // at 1 shows :2, the created ADJ at -1 shows :0, and the literal shows none.
  e.showtrace = 3;
  const unsigned top = Phrase(-1, "PAIR,1");
  Inserted(top, "que");
  Transferred(top, "A", "x", 1);
  // Lexical ADJ rules by rule index (red's ADJ,2 before big's ADJ,5, the
  // reverse of the file); the phrase rule ADJ,1 is no word.
  Created(top, "ADJ");
  e.lexicalStage(*call);
  // The literal has a single candidate, so the order is the depth order of A's three and ADJ's two
  // candidates.
  EXPECT_EQ("que a0 rojo|que a1 rojo|que a0 grande|que a1 grande|que a2 rojo|que a2 grande",
            Join(translations));
  ASSERT_EQ(6u, traces.size());
  EXPECT_EQ("((PAIR,1 (LITERAL 'que') (A,1:2 'a0') (ADJ,2:0 'rojo') ) )", traces[0]);
}

TEST_F(TargetAssembly, CreatedLeafRulesFollowTheRuleStore) {
  e.findalltrans = true;
  // Each run builds a fresh call whose only leaf is a created ADJ, so every result lists ADJ's
  // lexical rules in order.
  const auto words = [this] {
    NewCall();
    Created(Phrase(-1, "PAIR,1"), "ADJ");
    e.lexicalStage(*call);
    return Join(translations);
  };
  EXPECT_EQ("rojo|grande", words());
  e.addNewRule("{ADJ,0}\nADJ::ADJ |: [\"new\"] -> [\"nuevo\"]\n(\n(X1::Y1)\n)\n");
  // The added ADJ,0 comes first; the run after deleting ADJ,2 drops rojo, and ADJ,3 lands between
  // nuevo and grande.
  EXPECT_EQ("nuevo|rojo|grande", words());
  ASSERT_TRUE(e.deleteRule(std::string("ADJ,2")));
  EXPECT_EQ("nuevo|grande", words());
  e.addNewRule("{ADJ,3}\nADJ::ADJ |: [\"old\"] -> [\"viejo\"]\n(\n(X1::Y1)\n)\n");
  EXPECT_EQ("nuevo|viejo|grande", words());
}

TEST_F(TargetAssembly, CreatedLeafLoadsIndexedEntriesOfItsCategoryOnce) {
  // loadLexiconFile reports two entries for the indexed file.
  ASSERT_EQ(2, e.loadLexiconFile(kData + "/assembly-indexed.trf"));
  e.findalltrans = true;
  e.transferdebug = true;
  StreamCapture out(std::cout);
  Created(Phrase(-1, "PAIR,1"), "PRON");
  e.lexicalStage(*call);
  EXPECT_EQ("el|ella", Join(translations));
  // After the stage neither the category index nor the file index has an entry for PRON or he.
  EXPECT_EQ(0u, e.poslexicondb.count("PRON"));
  EXPECT_EQ(0u, e.lexiconfiledb.count("he"));
  const std::string text = out.text();
  EXPECT_NE(std::string::npos,
            text.find("\nFinding word based on constituent PRON\nFound set for PRON\n"
                      "Adding lex for word: he\nAdding lex for word: she\n"))
      << text;

  NewCall();
  Created(Phrase(-1, "PAIR,1"), "PRON");
  e.lexicalStage(*call);
  EXPECT_EQ("el|ella", Join(translations));
  // The second call finds no set for PRON yet still yields both pronouns, so entries loaded the
  // first time stay available.
  EXPECT_NE(std::string::npos, out.text().find("Didn't find set for PRON\n"));
}

// An empty target side gives the empty word: no space of its own, but the
// space after the word before it stays when it is last.
TEST_F(TargetAssembly, EmptyTargetWord) {
  // Each case runs ADV, whose target word is empty, either between A and B or last.
  const struct {
    bool last;
    const char* translation;
    const char* tree;
  } kCases[] = {
      {false, "a0 b0", "((PAIR,1 (A,1 'a0') (ADV,1 '') (B,1 'b0') ) )"},
      {true, "a0 ", "((PAIR,1 (A,1 'a0') (ADV,1 '') ) )"},
  };
  for (const auto& c : kCases) {
    NewCall();
    const unsigned top = Phrase(-1, "PAIR,1");
    Transferred(top, "A", "x", 0);
    Transferred(top, "ADV", "quietly", 1);
    if (!c.last) Transferred(top, "B", "y", 2);
    e.lexicalStage(*call);
    EXPECT_EQ(c.translation, Join(translations)) << c.tree;
    EXPECT_EQ(c.tree, Join(traces));
  }
}

// A lexical transfer equation may name X0: its register exists, empty.
TEST_F(TargetAssembly, LexicalEquationNamingAnotherRegister) {
  // The leaf's backup structure ((num pl)) comes through as the word's structure, and the noun
  // becomes perros.
  const unsigned top = Phrase(-1, "PAIR,1");
  Transferred(top, "N", "dogs", 0, "pl");
  e.lexicalStage(*call);
  EXPECT_EQ("perros", Join(translations));
  EXPECT_EQ("((num pl))", wordfss.at(0).at(0));
}

// A phrase node whose rule has an empty target side has no arc and no word;
// it leaves no leaf in the tree text.
TEST_F(TargetAssembly, PhraseNodeWithEmptyTargetWritesNoLeaf) {
  const unsigned top = Phrase(-1, "PAIR,1");
  Transferred(top, "A", "x", 0);
  // This B node has no arc, no lexrule and no place in tlex.
  Add("B", Constituent::TRANSFER, static_cast<int>(top));
  e.lexicalStage(*call);
  EXPECT_EQ("a0", Join(translations));
  EXPECT_EQ("((PAIR,1 (A,1 'a0') ) )", Join(traces));
}

TEST_F(TargetAssembly, MinimalTrace) {
  e.minimaldebug = true;
  // A,1 fails, so the first combination is dropped. The trace then shows the depth-order retry
  // with A,2 and B,1 that succeeds.
  e.rulefaillist.insert("A,1");
  // A filter value of 1 lets B,1 through, and each use is logged.
  call->attemptfilters["B"] = 1;
  StreamCapture out(std::cout);
  PairTree();
  e.lexicalStage(*call);
  EXPECT_EQ(
      "Lex rule 0 A,1\n"
      "Rule A,1 on fail list\n"
      "Lex rule 1 B,1\n"
      "Rule B,1 on one time filter list.  Letting through.\n"
      "Lex rule 0 A,2\n"
      "Lex rule 1 B,1\n"
      "Rule B,1 on one time filter list.  Letting through.\n"
      "\n"
      "Depth-first traversal of Generated Syntax Tree \n"
      "PAIR ~ PAIR,1\n"
      "   A - a1 ~ A,2\n"
      "   B - b0 ~ B,1\n",
      out.text());
}

TEST_F(TargetAssembly, TransferAndFillTrace) {
  e.transferdebug = true;
  e.filldebug = true;
  // The trace shows each leaf's candidates with their structures, then the combination passing
  // constraints and fill, then the translation and tree.
  StreamCapture out(std::cout);
  const unsigned top = Phrase(-1, "PAIR,1");
  Inserted(top, "que");
  Transferred(top, "A", "x", 0);
  e.lexicalStage(*call);
  EXPECT_EQ(
      "\n** LEXICAL TRANSFER: Generating possible target lexical translations\n"
      "\nAdding inserted word que\n()\n"
      "\nDoing lexical transfer for: A\n()\n"
      "Lex Rule A,1\n Lexical Unification succeeded\n Translation: a0\n()\n"
      "Lex Rule A,2\n Lexical Unification succeeded\n Translation: a1\n()\n"
      "Lex Rule A,3\n Lexical Unification succeeded\n Translation: a2\n()\n"
      "\nRunning lexical combination 0\n"
      "Lex rule 0 LITERAL que\n"
      "Lex rule 1 A,1\n"
      "Fill \n()\n"
      "Running Constraint equations (Rule PAIR,1) \n()\n()\n()\n"
      "  Yn<-Yn Constraints succeeded\n"
      "Running Fill equations: (Rule PAIR,1) \n()\n"
      "Fill step succeeded. Output:  \n()\n"
      "Fill successful\n"
      "* TRANSLATION: que a0\n"
      "  SOURCE: the house sleeps\n"
      "\nDepth-first traversal of Generated Syntax Tree \n"
      "PAIR ~ PAIR,1\n"
      "   que - que ~ LITERAL\n"
      "   A - a0 ~ A,1\n"
      "Gen tree ((PAIR,1 (LITERAL 'que') (A,1 'a0') ) )\n",
      out.text());
}

TEST_F(TargetAssembly, LatticeLines) {
  e.transtype = TransferEngine::LATTICE;
  e.findalltrans = true;
  auto* lattice = new std::ostringstream;
  // latticeout takes ownership of the stream. The raw pointer is kept only for reading its text.
  e.latticeout.reset(lattice);
  // Two combinations give the same word for the same span: one line.
  const unsigned top = Phrase(-1, "PAIR,1");
  Transferred(top, "W", "w", 0);
  e.lexicalStage(*call);
  EXPECT_EQ(1u, call->totalTranslations);
  // A line reads as start, printed end, text, score and source. Without arc scores the score is 1.
  EXPECT_EQ("(0 2 \"mismo\" 1 \"the house sleeps\")\n", lattice->str());

  // Arc scores (mean of S,1 0.25 and NP,1 0.5), the tree text as trace, a
  // double quote escaped in the translation.
  lattice->str("");
  // With arc scores on, the score is the mean of the arc scores, and showtrace 2 appends the tree
  // text as trace.
  e.usearcscores = true;
  e.showtrace = 2;
  NewCall();
  const unsigned s = Phrase(-1, "S,1");
  const unsigned np = Phrase(static_cast<int>(s), "NP,1");
  Transferred(np, "DET", "the", 0);
  Transferred(np, "N", "house", 1);
  Transferred(s, "N", "say", 2);
  e.lexicalStage(*call);
  EXPECT_EQ(
      "(0 2 \"la casa di \\\"hola\\\"\" 0.375 \"the house sleeps\" \"((S,1 (NP,1 (DET,2 'la') "
      "(N,1 'casa') ) (N,4 'di \\\"hola\\\"') ) )\")\n"
      "(0 2 \"las casas di \\\"hola\\\"\" 0.375 \"the house sleeps\" \"((S,1 (NP,1 (DET,4 'las') "
      "(N,2 'casas') ) (N,4 'di \\\"hola\\\"') ) )\")\n",
      lattice->str());

  // Without an output file lines are counted, not written.
  e.latticeout.reset();
  // With latticedups and no stream, all nine combinations count.
  e.latticedups = true;
  NewCall();
  PairTree();
  e.lexicalStage(*call);
  EXPECT_EQ(9u, call->totalTranslations);
}

TEST_F(TargetAssembly, LanguageModelBeam) {
  // Every text scores the same, so the beam keeps the first entries.
  e.uselm = true;
  // The language model beam holds two entries, so the stage returns two translations.
  e.latticebeam = 2;
  e.findalltrans = true;
  PairTree();
  e.lexicalStage(*call);
  EXPECT_EQ("a0 b0|a0 b1", Join(translations));

  // In lattice mode the arcs join the beam of their span.
  e.transtype = TransferEngine::LATTICE;
  e.showtrace = 4;
  NewCall();
  PairTree();
  // These counts of source words and compounds feed the lattice arc's counters checked below.
  call->srcwordcount = 3;
  call->srccompcount = 1;
  e.lexicalStage(*call);
  EXPECT_EQ(2u, call->totalTranslations);
  // The beam key is the printed span, "0 2".
  ASSERT_EQ(1u, e.rangeBeams.count("0 2"));
  const auto& beam = e.rangeBeams["0 2"];
  ASSERT_EQ(2u, beam.size());
  const LatticeArc& a = *beam[1];
  // With showtrace 4 the trace is "@" plus the top rule rather than the tree text.
  EXPECT_EQ("a0 b1|the house sleeps|@PAIR,1", a.tgt + "|" + a.src + "|" + a.trace);
  EXPECT_EQ("0 3 3 0 3 0 1", std::to_string(a.start) + " " + std::to_string(a.end) + " " +
                                 std::to_string(a.wordcount) + " " + std::to_string(a.unkcount) +
                                 " " + std::to_string(a.grammarcount) + " " +
                                 std::to_string(a.lexcount) + " " +
                                 std::to_string(a.compoundcount));
  EXPECT_DOUBLE_EQ(0.0, a.rulescore);
}

TEST_F(TargetAssembly, InsertRankKeepsTheBestAfterEqualScores) {
  // Both rank functions keep at most latticebeam entries, highest score first.
  e.latticebeam = 3;
  std::vector<double> scores;
  std::vector<std::string> texts, combos;
  for (const auto& [score, text] : std::vector<std::pair<double, std::string>>{
           {0.5, "first"}, {0.9, "best"}, {0.5, "second"}, {0.1, "worst"}, {0.7, "middle"}})
    e.insertRankLex(score, text, text + "-combo", scores, texts, combos);
  // Trace: after first, best and second the list is best, first, second. worst is rejected, and
  // middle (0.7) enters and pushes out second, the later of the two 0.5 entries.
  EXPECT_EQ("best|middle|first", Join(texts));
  // combos moves in step with texts, so the two stay parallel.
  EXPECT_EQ("best-combo|middle-combo|first-combo", Join(combos));

  scores.clear();
  texts.clear();
  for (const auto& [score, text] : std::vector<std::pair<double, std::string>>{
           {0.5, "first"}, {0.9, "best"}, {0.5, "second"}, {0.1, "worst"}})
    e.insertRank(score, text, scores, texts);
  // An equal score goes after the earlier one, so second follows first, and worst does not fit.
  EXPECT_EQ("best|first|second", Join(texts));
}

// Reuses chart constituent 0 as a single lexical word for lexicalOnlyTransfer.
class LexicalOnly : public TargetAssembly {
 protected:
  // The chart constituent 0 becomes one lexical constituent for `word`.
  void Word(const std::string& word, const std::string& category) {
    Constituent& c = *e.constituents[0];
    c.type = category;
    c.word = word;
    // The span 4..5 prints as 4 4 on lattice lines, and srcindex 4 gives the :5 trace suffix.
    c.start = 4;
    c.end = 5;
    c.srcindex = 4;
    c.lexrule = e.srclexicon.at(word).front();
  }
};

TEST_F(LexicalOnly, Sentences) {
  Word("house", "N");
  // lexicalOnlyTransfer returns the number of translations. The first noun candidate is enough
  // while findalltrans is off.
  EXPECT_EQ(1, e.lexicalOnlyTransfer(*call));
  EXPECT_EQ("casa", Join(translations));
  EXPECT_EQ("(N,1 'casa')", Join(traces));
  EXPECT_EQ("house", Join(sources));
  EXPECT_EQ("((gen f) (num sg))", Join(fstructs));
  EXPECT_EQ("((gen f) (num sg))", Join(wordfss.at(0)));
  EXPECT_EQ("N,1", e.toprule);

  // The single leaf reads back as the root.
  ParseTree tree;
  tree.ProcessCStructureIntoTree(traces[0]);
  ASSERT_EQ(1, tree.GetNumLeaves());
  EXPECT_EQ("N,1", tree.GetLeaf(0)->Label);

  e.findalltrans = true;
  e.showtrace = 3;
  NewCall();
  // With findalltrans on, both noun candidates are returned.
  EXPECT_EQ(2, e.lexicalOnlyTransfer(*call));
  EXPECT_EQ("(N,1:5 'casa')|(N,2:5 'casas')", Join(traces));
}

TEST_F(LexicalOnly, LiteralHasNoLexicalTranslation) {
  Word("house", "N");
  // A type starting LIT- with lexrule 0 yields no translation, and the count is 0.
  e.constituents[0]->type = "LIT-house";
  e.constituents[0]->lexrule = 0;
  EXPECT_EQ(0, e.lexicalOnlyTransfer(*call));
  EXPECT_TRUE(translations.empty());
}

TEST_F(LexicalOnly, Limits) {
  e.findalltrans = true;
  Word("the", "DET");
  const struct {
    bool uselimits;
    unsigned lexlimit, lexprune;
    const char* words;
  } kCases[] = {
      {false, 0, 0, "el|la|los|las"},
      {true, 1, 0, "el|la"},  // positions 0 to lexlimit
      {false, 0, 3, "el|la|los"},
  };
  for (const auto& c : kCases) {
    e.uselimits = c.uselimits;
    e.lexlimit = c.lexlimit;
    e.lexprune = c.lexprune;
    NewCall();
    e.lexicalOnlyTransfer(*call);
    EXPECT_EQ(c.words, Join(translations));
  }
}

TEST_F(LexicalOnly, LatticeLineEscapesDoubleQuotes) {
  e.transtype = TransferEngine::LATTICE;
  e.showtrace = 2;
  auto* lattice = new std::ostringstream;
  e.latticeout.reset(lattice);
  Word("say", "N");
  // The quote in the source word is escaped on the lattice line as well as in the translation.
  e.constituents[0]->word = "say\"";
  EXPECT_EQ(1, e.lexicalOnlyTransfer(*call));
  EXPECT_EQ("(4 4 \"di \\\"hola\\\"\" 1 \"say\\\"\" \"(N,4 'di \\\"hola\\\"')\")\n",
            lattice->str());

  e.usearcscores = true;
  e.showtrace = 4;
  lattice->str("");
  // Word resets type and lexrule after the say case.
  Word("house", "N");
  NewCall();
  e.lexicalOnlyTransfer(*call);
  // With arc scores this lexical entry scores 0.001, and showtrace 4 gives "@N,1".
  EXPECT_EQ("(4 4 \"casa\" 0.001 \"house\" \"@N,1\")\n", lattice->str());
}

}  // namespace

// Whole sentences of the English-to-Spanish test grammar through the parser
// and the transfer search.
class EndToEnd : public ::testing::Test {
 protected:
  // Uses the full English-to-Spanish grammar and lexicon from REFINE_TEST_DATA instead of the
  // assembly files.
  void SetUp() override {
    ASSERT_GT(e.loadRuleFile(std::string(REFINE_TEST_DATA) + "/grammar.trf"), 0);
    ASSERT_GT(e.loadRuleFile(std::string(REFINE_TEST_DATA) + "/lexicon.trf"), 0);
  }
  TransferEngine e;
  std::vector<std::string> translations, traces;
};

TEST_F(EndToEnd, Sentences) {
  const struct {
    const char* sentence;
    const char* translation;
    const char* tree;
  } kCases[] = {
      {"the old man lives in the small house", "el hombre viejo vive en la casa pequeña",
       "((S,1 (NP,3 (DET,1 'el') (N,13 'hombre') (ADJ,13 'viejo') ) (VP,3 (V,11 'vive') (PP,1 "
       "(PREP,1 'en') (NP,3 (DET,2 'la') (N,5 'casa') (ADJ,10 'pequeña') ) ) ) ) )"},
      {"the women sleep", "las mujeres duermen",
       "((S,1 (NP,2 (DET,4 'las') (N,12 'mujeres') ) (VP,1 (V,10 'duermen') ) ) )"},
  };
  for (const auto& c : kCases) {
    // The sentence must give exactly one top parse, which transfer reads from e.topparse.
    ASSERT_EQ(1, e.parse(c.sentence)) << c.sentence;
    EXPECT_EQ(1, e.transfer(e.topparse, translations, traces)) << c.sentence;
    EXPECT_EQ(c.translation, Join(translations));
    EXPECT_EQ(c.tree, Join(traces));
    ParseTree tree;
    tree.ProcessCStructureIntoTree(traces.at(0));
    // The leaf count equals the number of words only because these translations contain no empty
    // target words.
    EXPECT_EQ(
        static_cast<int>(std::count(c.translation, c.translation + strlen(c.translation), ' ') + 1),
        tree.GetNumLeaves());
  }
}

TEST_F(EndToEnd, OneWordIsTranslatedLexicallyOnly) {
  // With N allowed as a top category the single noun parses, and its translation is a bare lexical
  // leaf.
  e.topNode.insert("N");
  ASSERT_EQ(1, e.parse("houses"));
  EXPECT_EQ(1, e.transfer(e.topparse, translations, traces));
  EXPECT_EQ("casas", Join(translations));
  EXPECT_EQ("(N,6 'casas')", Join(traces));
}
