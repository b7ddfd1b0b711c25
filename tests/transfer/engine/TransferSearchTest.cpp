// tests/transfer/engine/TransferSearchTest.cpp
// The transfer search: which target trees it builds, in which order, and
// where the fail list, the one-time filters, the limits and the pruning cut
// it short.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// Tests the transfer engine's search over a parse forest, and fixes both its results and its trace
// text. The shared TransferSearch fixture loads rule files from the test data directory, parses a
// sentence, and transfers the top constituent. It joins each translation with its generated tree
// text in the order produced. Each test changes engine fields before the next transfer call:
// findalltrans, the fail list, the one-time rulefilters, the limits, pruning, watches and debug
// flags. Several tests capture standard output or feed standard input so that traces and pauses
// can be compared exactly. A parse must come before transfer, because transfer reads topparse and
// the constituents the parse built.
const std::string kData = std::string(REFINE_TEST_SRC) + "/data/";

class TransferSearch : public ::testing::Test {
 protected:
  // A failed ASSERT here returns only from Load: the test that called it keeps running and records
  // the failure, so SetUp may go on to load the next file.
  void Load(const std::string& file) { ASSERT_GT(e.loadRuleFile(kData + file), 0) << file; }

  // Parses the sentence and translates its complete parse: one line per
  // translation, "translation | tree text", in the order produced.
  std::string Translate(const std::string& sentence) {
    // Only a return of 1 passes; any other value is recorded as a failure, but the transfer below
    // still runs on whatever topparse and constituents the engine holds.
    EXPECT_EQ(1, e.parse(sentence)) << sentence;
    return TransferTop();
  }

  std::string TransferTop() {
    // Each output starts with one "stale" entry, so the size checks below show that transfer
    // replaced the vectors' contents rather than appending to them.
    translations.assign(1, "stale");
    fstructs.assign(1, "stale");
    traces.assign(1, "stale");
    sources.assign(1, "stale");
    wordfss.assign(1, {"stale"});
    std::vector<std::string> prefixes;
    // The returned count must equal the number of translations, and every parallel vector must
    // have one entry per translation.
    const int n =
        e.transfer(e.topparse, translations, fstructs, wordfss, traces, sources, prefixes);
    // A whole-sentence call hands back one empty prefix, whatever the number of translations.
    EXPECT_EQ(std::vector<std::string>(1, ""), prefixes);
    EXPECT_EQ(static_cast<std::size_t>(n), translations.size());
    EXPECT_EQ(translations.size(), traces.size());
    EXPECT_EQ(translations.size(), fstructs.size());
    EXPECT_EQ(translations.size(), sources.size());
    EXPECT_EQ(translations.size(), wordfss.size());
    std::string out;
    // Only translations and traces go into the text; fstructs, sources and wordfss stay in the
    // fields for tests to inspect after the call.
    for (std::size_t i = 0; i < translations.size(); ++i)
      out += translations[i] + " | " + traces[i] + "\n";
    return out;
  }

  // One engine per test: settings and parse state carry over between calls in the same test, which
  // is why case loops reset what they change.
  TransferEngine e;
  // Filled by the last TransferTop call, so a test can read them after Translate returns.
  std::vector<std::string> translations, fstructs, traces, sources;
  std::vector<std::vector<std::string>> wordfss;
};

// English-to-Spanish grammar; the grammar file is loaded before the lexicon file.
class SearchGrammar : public TransferSearch {
 protected:
  void SetUp() override {
    Load("search-grammar.trf");
    Load("search-lexicon.trf");
    // Without this the search stops at the first translation, as
    // StopsAtFirstTranslationUnlessAllAreWanted shows.
    e.findalltrans = true;
  }
};

TEST_F(SearchGrammar, TranslatesEveryTransferTreeInSearchOrder) {
  struct Case {
    const char* sentence;
    const char* expect;
  };
  const Case kCases[] = {
      // Number agreement: the noun's number reaches the determiner and verb.
      {"the dogs sleep",
       "los perros duermen | ((S,1 (NP,1 (DET,2 'los') (N,2 'perros') ) (VP,1 (V,2 'duermen') ) ) "
       ")\n"},
      // The adjective follows the noun in the target.
      {"the red dog sleeps",
       "el perro rojo duerme | ((S,1 (NP,2 (DET,1 'el') (N,1 'perro') (ADJ,1 'rojo') ) (VP,1 "
       "(V,1 'duerme') ) ) )\n"},
      // Two rules of one group, in group order; the first inserts a word.
      // The object keeps its own number.
      {"the dog sees the cats",
       "el perro ve a los gatos | ((S,1 (NP,1 (DET,1 'el') (N,1 'perro') ) (VP,2 (V,3 've') "
       "(LITERAL 'a') (NP,1 (DET,2 'los') (N,4 'gatos') ) ) ) )\n"
       "el perro ve los gatos | ((S,1 (NP,1 (DET,1 'el') (N,1 'perro') ) (VP,3 (V,3 've') "
       "(NP,1 (DET,2 'los') (N,4 'gatos') ) ) ) )\n"},
      // The plural reading of "fish" is packed into the same noun phrase but
      // does not agree with the verb: that parse tree is skipped.
      {"the fish sleeps",
       "el pez duerme | ((S,1 (NP,1 (DET,1 'el') (N,5 'pez') ) (VP,1 (V,1 'duerme') ) ) )\n"},
  };
  // Each case reparses its sentence, so earlier cases leave no parse state behind.
  for (const Case& c : kCases) EXPECT_EQ(c.expect, Translate(c.sentence)) << c.sentence;
  // The comma operator runs Translate first, then yields sources: each of the two translations
  // records the same source sentence.
  EXPECT_EQ(std::vector<std::string>(2, "the dog sees the cats"),
            (Translate("the dog sees the cats"), sources));
  // The structure of the top node carries the number of the subject.
  Translate("the dogs sleep");
  // One structure per translation; this sentence has a single translation.
  EXPECT_EQ(std::vector<std::string>{"Y0: ((num pl))"}, fstructs);
}

TEST_F(SearchGrammar, FailListAndOneTimeFilters) {
  struct Case {
    const char* what;
    std::function<void(TransferEngine&)> setup;
    const char* sentence;
    const char* expect;
  };
  const Case kCases[] = {
      {"fail list", [](TransferEngine& e) { e.addRuleFail("VP,2"); }, "the dog sees the cats",
       "el perro ve los gatos\n"},
      {"filter for the second rule of a group", [](TransferEngine& e) { e.rulefilters["VP"] = 3; },
       "the dog sees the cats", "el perro ve los gatos\n"},
      // The subject needs NP,2, which the filter for NP,1 holds back; the
      // filter would have been used up only by NP,1.
      {"filter blocks until used", [](TransferEngine& e) { e.rulefilters["NP"] = 1; },
       "the red dog sees the cats", ""},
      // Once NP,2 has passed the filter, the object's NP,1 is free.
      {"filter used once", [](TransferEngine& e) { e.rulefilters["NP"] = 2; },
       "the red dog sees the cats", "el perro rojo ve a los gatos\nel perro rojo ve los gatos\n"},
  };
  for (const Case& c : kCases) {
    // The fail list and filters live on the engine and persist across calls, so each case starts
    // from empty ones.
    e.rulefaillist.clear();
    e.rulefilters.clear();
    c.setup(e);
    // A copy of the filters taken before the call; the check below shows that transfer leaves the
    // engine's map unchanged even when a filter was let through.
    const auto filters = e.rulefilters;
    Translate(c.sentence);
    std::string got;
    // Translations only; an empty result gives an empty string, which is what the blocking-filter
    // case expects.
    for (const std::string& t : translations) got += t + "\n";
    EXPECT_EQ(c.expect, got) << c.what;
    EXPECT_EQ(filters, e.rulefilters) << c.what << ": a call uses up only its own copy";
  }
}

TEST_F(SearchGrammar, StopsAtFirstTranslationUnlessAllAreWanted) {
  // The result is the first of the two translations in the default run: VP,2, which inserts 'a',
  // is tried before VP,3.
  e.findalltrans = false;
  EXPECT_EQ(
      "el perro ve a los gatos | ((S,1 (NP,1 (DET,1 'el') (N,1 'perro') ) (VP,2 (V,3 've') "
      "(LITERAL 'a') (NP,1 (DET,2 'los') (N,4 'gatos') ) ) ) )\n",
      Translate("the dog sees the cats"));
}

TEST_F(SearchGrammar, FailedParseTreeStaysFailedOnLaterCalls) {
  const std::string first = Translate("the fish sleeps");
  // A second transfer without reparsing gives identical output, so the plural "fish" tree that
  // failed on the first call is skipped again.
  EXPECT_EQ(first, TransferTop());
  // Built again from the path with the structure traces on.
  e.fsdebug = true;
  // Captures the structure traces so they don't reach the console; only the result is compared.
  StreamCapture out(std::cout);
  EXPECT_EQ(first, TransferTop());
}

TEST_F(SearchGrammar, LexicalConstituentIsTranslatedWithoutSearch) {
  // Any search output would show up in the captured text, so the empty capture below proves the
  // lexical path skips the search.
  e.minimaldebug = true;  // the search would print the parse tree
  // Here parse returns 0, not 1; the test then transfers constituent 0 directly rather than
  // topparse.
  EXPECT_EQ(0, e.parse("dog"));
  StreamCapture out(std::cout);
  // The short overload fills only translations and traces.
  EXPECT_EQ(1, e.transfer(0, translations, traces));
  EXPECT_EQ("", out.text());
  EXPECT_EQ(std::vector<std::string>{"perro"}, translations);
  EXPECT_EQ(std::vector<std::string>{"(N,1 'perro')"}, traces);
}

TEST_F(SearchGrammar, InvalidStartGivesNothing) {
  e.parse("the dogs sleep");
  translations.assign(1, "stale");
  // A start of -1 returns 0 and clears the output, removing the "stale" entry.
  EXPECT_EQ(0, e.transfer(-1, translations));
  EXPECT_TRUE(translations.empty());
  // One past the last constituent is also out of range and returns 0.
  EXPECT_EQ(0, e.transfer(static_cast<int>(e.constituents.size()), translations));
  EXPECT_EQ(0, e.countParses(-1));
}

// Restores standard input when it ends.
class InputFrom {
 public:
  // in_ is declared before old_, so it is fully built before its buffer is handed to cin; old_
  // keeps cin's previous buffer for the destructor.
  explicit InputFrom(const std::string& text) : in_(text), old_(std::cin.rdbuf(in_.rdbuf())) {}
  ~InputFrom() { std::cin.rdbuf(old_); }
  // Copying is deleted so that only one destructor puts back the saved buffer.
  InputFrom(const InputFrom&) = delete;
  InputFrom& operator=(const InputFrom&) = delete;

 private:
  std::istringstream in_;
  std::streambuf* old_;
};

// One-word grammar for "sheep" in which the first NP rule cannot produce a word, so the search
// must back up.
class RetryGrammar : public TransferSearch {
 protected:
  void SetUp() override {
    Load("search-retry.trf");
    // SetUp has already parsed, so tests that add rules parse again before transferring.
    ASSERT_EQ(1, e.parse("sheep"));
  }
  // Returns only the captured standard output; the translations stay in the fixture's fields.
  std::string TracedTransfer() {
    StreamCapture out(std::cout);
    TransferTop();
    return out.text();
  }
};

TEST_F(RetryGrammar, RetriedRuleStartsFromTheParentsStructure) {
  // NP,1 makes the noun phrase singular and no singular word exists; NP,2
  // must see the structure S gave the node, not NP,1's singular.
  EXPECT_EQ("ovejas | ((S,1 (NP,2 (N,1 'ovejas') ) ) )\n", TransferTop());
  // The single translation records the one-word source.
  EXPECT_EQ(std::vector<std::string>{"sheep"}, sources);
}

TEST_F(RetryGrammar, TransferTraceFollowsTheSearch) {
  // Trace order: S,1 makes the top node, NP,1 passes transfer and generation but lexical
  // generation fails on the singular, then the search backs up to NP,2 at the same node, which
  // produces the plural word.
  e.transferdebug = true;
  EXPECT_EQ(
      "S ~ S,1 (1)\n"
      "   NP ~ NP,1 (2)\n"
      "      N - sheep ~ N,1 (1)\n"
      "Found matching fs\n"
      "F-structure: \n"
      "X0: ()\n"
      "*** TRANSFER RULE # S,1\n"
      "Create top node in transfer tree\n"
      "* TRANSFER (Y0<-X0) Unification Attempt for S,1\n"
      "\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for S,1\n"
      "\n"
      " Generation Unification succeeded\n"
      "\n"
      "* GENERATION: Distributing/Reordering constituents/fs \n"
      "\n"
      "Y1: Transfer phrase NP to NP\n"
      "*** TRANSFER RULE # NP,1\n"
      "* TRANSFER (Y0<-X0) Unification Attempt for NP,1\n"
      "\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for NP,1\n"
      "\n"
      " Generation Unification succeeded\n"
      "\n"
      "* GENERATION: Distributing/Reordering constituents/fs \n"
      "\n"
      "Y1: Transfer phrase N to N\n"
      "\n"
      "** LEXICAL TRANSFER: Generating possible target lexical translations\n"
      "\n"
      "Doing lexical transfer for: N\n"
      "Y1: ((num sg))\n"
      "Lex Rule N,1\n"
      " Lexical Generation Unification failed\n"
      "Some words have no translation.  Back-tracking...\n"
      "\n"
      "* Now backtrack to next transfer tree\n"
      "*** TRANSFER RULE # NP,2\n"
      "* TRANSFER (Y0<-X0) Unification Attempt for NP,2\n"
      "\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for NP,2\n"
      "\n"
      " Generation Unification succeeded\n"
      "\n"
      "* GENERATION: Distributing/Reordering constituents/fs \n"
      "\n"
      "Y1: Transfer phrase N to N\n"
      "\n"
      "** LEXICAL TRANSFER: Generating possible target lexical translations\n"
      "\n"
      "Doing lexical transfer for: N\n"
      "Y1: ((num pl))\n"
      "Lex Rule N,1\n"
      " Lexical Unification succeeded\n"
      " Translation: ovejas\n"
      "Y0: ((num pl))\n"
      "\n"
      "Running lexical combination 0\n"
      "Lex rule 0 N,1\n"
      "Fill successful\n"
      "* TRANSLATION: ovejas\n"
      "  SOURCE: sheep\n"
      "\n"
      "Depth-first traversal of Generated Syntax Tree \n"
      "S ~ S,1\n"
      "   NP ~ NP,2\n"
      "      N - ovejas ~ N,1\n"
      "Gen tree ((S,1 (NP,2 (N,1 'ovejas') ) ) )\n"
      "\n"
      "* Now backtrack to next transfer tree\n"
      "\n"
      "* Now backtrack to next parse tree\n",
      TracedTransfer());
}

TEST_F(RetryGrammar, EngineTraceShowsSavedStatesAndBranchPoints) {
  // With both NP rules on the fail list, the engine trace shows a saved state for each
  // constituent. NP's current_rule goes from 0 to 1, then both NP and S are reset as the branch
  // point moves up, and the parse stack is popped.
  e.transferdebug = true;
  e.enginedebug = true;
  e.addRuleFail("NP,1");
  e.addRuleFail("NP,2");
  EXPECT_EQ(
      "S ~ S,1 (1)\n"
      "   NP ~ NP,1 (2)\n"
      "      N - sheep ~ N,1 (1)\n"
      "Found matching fs\n"
      "F-structure: \n"
      "X0: ()\n"
      "Storing current state for constituent 2 with current_rule 0\n"
      "tconst_pos 0 tarc_pos 0 tlex_pos 0 transferwalker size 0 srcwalker size 0\n"
      "*** TRANSFER RULE # S,1\n"
      "Create top node in transfer tree\n"
      "srcindex 2 Transferwalker size 1\n"
      "Looking at source constituent 2:0 transfer constituent 0 and arc 3\n"
      "\n"
      "Tree for const 2 : 2:0 1:1 0\n"
      "Tree for const 1 : 1:1 0\n"
      "Reg total 4\n"
      "* TRANSFER (Y0<-X0) Unification Attempt for S,1\n"
      "\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for S,1\n"
      "\n"
      " Generation Unification succeeded\n"
      "\n"
      "* GENERATION: Distributing/Reordering constituents/fs \n"
      "\n"
      "Y1: Transfer phrase NP to NP\n"
      "Storing current state for constituent 1 with current_rule 0\n"
      "tconst_pos 2 tarc_pos 1 tlex_pos 0 transferwalker size 1 srcwalker size 0\n"
      "*** TRANSFER RULE # NP,1\n"
      "Rule NP,1 on fail list\n"
      "\n"
      "* Now backtrack to next transfer tree\n"
      "Searchindex 0 parsestack size 2 branchpoint 1 const type NP parsegroup NP,1\n"
      "Incrementing current_rule of constituent 1 index \n"
      "Restoring current state for constituent 1 with current_rule 1\n"
      "Storing current state for constituent 1 with current_rule 1\n"
      "tconst_pos 2 tarc_pos 1 tlex_pos 0 transferwalker size 1 srcwalker size 0\n"
      "*** TRANSFER RULE # NP,2\n"
      "Rule NP,2 on fail list\n"
      "\n"
      "* Now backtrack to next transfer tree\n"
      "Searchindex 0 parsestack size 2 branchpoint 1 const type NP parsegroup NP,1\n"
      "Resetting current_rule of constituent 1\n"
      "Searchindex 1 parsestack size 2 branchpoint 2 const type S parsegroup S,1\n"
      "Resetting current_rule of constituent 2\n"
      "Restoring current state for constituent 2 with current_rule 0\n"
      "\n"
      "* Now backtrack to next parse tree\n"
      "Popping parsestack constituent 1\n"
      "Popping parsestack constituent 2\n",
      TracedTransfer());
  // No rule of NP passes, so the call yields no translation.
  EXPECT_TRUE(translations.empty());
}

TEST_F(RetryGrammar, FailingWatchedStepPausesOnceMore) {
  // NP,3 is tried first and its generation equation fails.
  ASSERT_EQ(1, e.addNewRule("{NP,3}\nNP::NP : [N] -> [N]\n(\n(X1::Y1)\n(*score* 1)\n"
                            "((y0 num) =c sg)\n)\n"));
  // The sentence is parsed again after the rule change, before the watch takes effect in the
  // search.
  e.sortTransferRules();
  ASSERT_EQ(1, e.addWatch("NP,3"));
  ASSERT_EQ(1, e.parse("sheep"));
  // Two newlines answer two pauses: one before NP,3's step and one more after its generation
  // equation fails.
  InputFrom in("\n\n");
  EXPECT_EQ(
      "\n% \n"
      "* TRANSFER (Y0<-X0) Unification Attempt for NP,3\n"
      "\n"
      "Y0: ()\n"
      "X0: ()\n"
      "X1: ()\n"
      "Running Transfer equation(s): ()\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "Y0: ()\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for NP,3\n"
      "\n"
      "Y0: ()\n"
      " Generation equation(s): \n"
      "((Y0 num) =c sg)\n"
      " Generation Unification failed\n"
      "\n% \n",
      TracedTransfer());
  // After NP,3 fails, the search still reaches NP,2 and its translation.
  EXPECT_EQ(std::vector<std::string>{"ovejas"}, translations);
}

TEST_F(RetryGrammar, EmptyTargetSideLeavesTheNodeWithoutChildren) {
  // The added rule has an empty target side and the two loaded NP rules are on the fail list, so
  // only this rule can apply to NP.
  ASSERT_EQ(1, e.addNewRule("{NP,3}\nNP::NP : [N] -> []\n(\n((y0 num) = du)\n)\n"));
  e.addRuleFail("NP,1");
  e.addRuleFail("NP,2");
  ASSERT_EQ(1, e.parse("sheep"));
  // NP,3 leaves no leaf and no arc under S,1: the tree has no words.
  EXPECT_EQ(" | ((S,1 ) )\n", TransferTop());
}

TEST_F(RetryGrammar, MinimalTraceShowsFailListAndFilters) {
  struct Case {
    const char* what;
    std::function<void(TransferEngine&)> setup;
    // Every case shares the lines before and after these; the cases differ only here.
    const char* lines;  // between the first rule of NP and the second
  };
  const Case kCases[] = {
      {"fail list", [](TransferEngine& e) { e.addRuleFail("NP,1"); },
       "Rule NP,1 on fail list\n"
       "*** TRANSFER RULE # NP,2\n"},
      {"filter", [](TransferEngine& e) { e.rulefilters["NP"] = 2; },
       "Rule NP,1 filtered out.\n"
       "*** TRANSFER RULE # NP,2\n"
       "Rule NP,2 on one time filter list.  Letting through.\n"},
  };
  // The minimal trace prints the tree path and the rule headers, but not the unification steps.
  e.minimaldebug = true;
  for (const Case& c : kCases) {
    // Both kinds of setting persist on the engine, so each case clears both.
    e.rulefaillist.clear();
    e.rulefilters.clear();
    c.setup(e);
    EXPECT_EQ(std::string("S ~ S,1 (1)\n"
                          "   NP ~ NP,1 (2)\n"
                          "      N - sheep ~ N,1 (1)\n"
                          "Tree path = 2:0 1:1 0\n"
                          "*** TRANSFER RULE # S,1\n"
                          "*** TRANSFER RULE # NP,1\n") +
                  c.lines +
                  "Lex rule 0 N,1\n"
                  "\n"
                  "Depth-first traversal of Generated Syntax Tree \n"
                  "S ~ S,1\n"
                  "   NP ~ NP,2\n"
                  "      N - ovejas ~ N,1\n",
              TracedTransfer())
        << c.what;
  }
}

TEST_F(RetryGrammar, WatchedRulePausesAndShowsItsStep) {
  // One newline answers the single pause; the captured trace shows NP,2's transfer and generation
  // equations and the structures before and after them.
  ASSERT_EQ(1, e.addWatch("NP,2"));
  InputFrom in("\n");
  EXPECT_EQ(
      "\n% \n"
      "* TRANSFER (Y0<-X0) Unification Attempt for NP,2\n"
      "\n"
      "Y0: ()\n"
      "X0: ()\n"
      "X1: ()\n"
      "Running Transfer equation(s): ((Y0 num) = pl)\n"
      "  Y0-N <- X0-N Unification succeeded\n"
      "Y0: ((num pl))\n"
      "\n"
      "* GENERATION (Yn <- Y0) Unification Attempt for NP,2\n"
      "\n"
      "Y0: ((num pl))\n"
      " Generation equation(s): \n"
      "((Y1 num) = (Y0 num))\n"
      " Generation Unification succeeded\n"
      "\n"
      "* GENERATION: Distributing/Reordering constituents/fs \n"
      "\n"
      "Y1: Transfer phrase N to N\n"
      "  Y1: ((num pl))\n"
      "\n",
      TracedTransfer());
  // The pause does not change the outcome: the plural translation is still produced.
  EXPECT_EQ(std::vector<std::string>{"ovejas"}, translations);
}

// The search over the bracketings of "a b c": two parse trees, ((a b) c)
// first, and in each the rules S,1 (keep) and S,2 (swap) at binary nodes.
class AmbiguousGrammar : public TransferSearch {
 protected:
  void SetUp() override {
    Load("search-ambiguous.trf");
    e.findalltrans = true;
  }
};

// Seven translations in search order. The first four come from ((a b) c) and the last three from
// (a (b c)), so "a b c" appears twice with different trees.
const char* const kAllOfABC[] = {
    "a b c | ((S,1 (S,1 (S,3 (W,1 'a') ) (S,3 (W,2 'b') ) ) (S,3 (W,3 'c') ) ) )\n",
    "b a c | ((S,1 (S,2 (S,3 (W,2 'b') ) (S,3 (W,1 'a') ) ) (S,3 (W,3 'c') ) ) )\n",
    "c a b | ((S,2 (S,3 (W,3 'c') ) (S,1 (S,3 (W,1 'a') ) (S,3 (W,2 'b') ) ) ) )\n",
    "c b a | ((S,2 (S,3 (W,3 'c') ) (S,2 (S,3 (W,2 'b') ) (S,3 (W,1 'a') ) ) ) )\n",
    "a b c | ((S,1 (S,3 (W,1 'a') ) (S,1 (S,3 (W,2 'b') ) (S,3 (W,3 'c') ) ) ) )\n",
    "a c b | ((S,1 (S,3 (W,1 'a') ) (S,2 (S,3 (W,3 'c') ) (S,3 (W,2 'b') ) ) ) )\n",
    // The top swaps its children: the second child, transferred first, is
    // reset when the first child's step is the last to run, so "c b a" of
    // this tree is never reached.
    "b c a | ((S,2 (S,1 (S,3 (W,2 'b') ) (S,3 (W,3 'c') ) ) (S,3 (W,1 'a') ) ) )\n",
};

// Limits count from zero: parselimit 0 allows one parse tree, 1 allows two. transferlimit 0 keeps
// one transfer tree per parse tree ({0, 4}), and 1 keeps two ({0, 1, 4, 5}). translimit 3 stops
// after three translations.
TEST_F(AmbiguousGrammar, LimitsStopTheSearch) {
  struct Case {
    const char* what;
    bool uselimits;
    unsigned parselimit, transferlimit, translimit, parseprune;
    std::vector<int> expect;  // positions in kAllOfABC
  };
  // Large enough that a limit set to it never stops this search.
  const unsigned kBig = 100000;
  const Case kCases[] = {
      {"no limits", false, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6}},
      {"limits off ignore their values", false, 0, 0, 1, 0, {0, 1, 2, 3, 4, 5, 6}},
      {"one parse tree", true, 0, kBig, kBig, 0, {0, 1, 2, 3}},
      {"two parse trees", true, 1, kBig, kBig, 0, {0, 1, 2, 3, 4, 5, 6}},
      {"one transfer tree per parse tree", true, kBig, 0, kBig, 0, {0, 4}},
      {"two transfer trees per parse tree", true, kBig, 1, kBig, 0, {0, 1, 4, 5}},
      {"three translations", true, kBig, kBig, 3, 0, {0, 1, 2}},
      {"first arc of every constituent", false, 0, 0, 0, 1, {0, 1, 2, 3}},
  };
  for (const Case& c : kCases) {
    // Every case sets all five fields, because values left over from the previous case would still
    // apply.
    e.uselimits = c.uselimits;
    e.parselimit = c.parselimit;
    e.transferlimit = c.transferlimit;
    e.translimit = c.translimit;
    e.parseprune = c.parseprune;
    std::string expect;
    // The expected text is the chosen entries of kAllOfABC in order, e.g. {0, 4} gives the plain
    // "a b c" of each bracketing.
    for (int i : c.expect) expect += kAllOfABC[i];
    EXPECT_EQ(expect, Translate("a b c")) << c.what;
  }
}

TEST_F(AmbiguousGrammar, ProgressLineCountsTreesAndAttempts) {
  e.attemptdebug = true;
  e.parse("a b c");
  StreamCapture out(std::cout);
  TransferTop();
  // One progress line per parse tree, each begun by a newline, with no final newline; both trees
  // report 4 transfer trees.
  EXPECT_EQ(
      "\n Parse# 0 of 2: Lex(1); Transfers (4) 0..."
      "\n Parse# 1 of 2: Lex(1); Transfers (4) 0..",
      out.text());
}

TEST_F(AmbiguousGrammar, TreePathsStructuresAndCounts) {
  ASSERT_EQ(1, e.parse("a b c"));
  EXPECT_EQ(2, e.countParses(e.topparse));
  // countParses leaves every constituent at its first arc.
  EXPECT_EQ("8:0 5:0 3:1 0 4:1 1 6:1 2", e.buildParsePath(e.topparse));
  // Moving the top to its second arc switches the bracketing: constituent 5 drops out and 7
  // appears after leaf 0, covering leaves 1 and 2.
  e.constituents[static_cast<std::size_t>(e.topparse)]->current_arc = 1;
  EXPECT_EQ("8:0 3:1 0 7:0 4:1 1 6:1 2", e.buildParsePath(e.topparse));
  // A leaf's path is just its own index.
  EXPECT_EQ("0", e.buildParsePath(0));
  // Constituent 7 spans "b c", which has a single bracketing.
  EXPECT_EQ(1, e.countParses(7));
}

TEST_F(AmbiguousGrammar, CountingTreeByTreeAgreesWithTheForest) {
  struct Case {
    const char* sentence;
    int parses;  // Catalan numbers
  };
  // n words give the (n-1)th Catalan number: 1, 1, 2, 5 and, for six words, 42.
  const Case kCases[] = {{"a", 1}, {"a b", 1}, {"a b c", 2}, {"a b c d", 5}, {"a b c d a b", 42}};
  for (const Case& c : kCases) {
    e.parse(c.sentence);
    e.traversedebug = false;
    // The count is taken with traversedebug off and then on; both must agree.
    EXPECT_EQ(c.parses, e.countParses(e.topparse)) << c.sentence;
    e.traversedebug = true;
    // Hides the traversal trace of the longer sentences.
    StreamCapture out(std::cout);
    EXPECT_EQ(c.parses, e.countParses(e.topparse)) << c.sentence;
  }
  e.parse("a b");
  StreamCapture out(std::cout);
  e.countParses(e.topparse);
  // The branches of a node are pushed in reverse order (j 1 before j 0), so the first branch is
  // popped and visited first; once every constituent is popped, alltraversed is set.
  EXPECT_EQ(
      "\nLook at parses\n"
      "\nDepth-first traversal of Source Syntax Tree 0\n"
      "Tree node \n"
      "Push branches of current constituent onto arcwalker stack\n"
      "Pushing j 1 of 2\n"
      "Pushing j 0 of 2\n"
      "Tree node \n"
      "Push branches of current constituent onto arcwalker stack\n"
      "Pushing j 0 of 1\n"
      "Tree node \n"
      "Tree node \n"
      "Push branches of current constituent onto arcwalker stack\n"
      "Pushing j 0 of 1\n"
      "Tree node \n"
      "Popping constituent 3\n"
      "Popping constituent 2\n"
      "Popping constituent 4\n"
      "Setting alltraversed to true\n",
      out.text());
}

TEST_F(SearchGrammar, CountsAndStructuresOfTreesThatFail) {
  ASSERT_EQ(1, e.parse("the fish sleeps"));
  // Both readings of "fish" are counted, though only one transfers.
  EXPECT_EQ(2, e.countParses(e.topparse));
  std::ostringstream agreeing, clashing;
  // builtfs is set true before each build; buildFS leaves it true when the structure unifies and
  // clears it on a clash.
  e.builtfs = true;
  agreeing << e.buildFS(e.topparse);
  EXPECT_TRUE(e.builtfs);
  // Arc 1 of each NP selects the plural reading, which clashes with the singular verb and yields
  // an empty top structure.
  for (auto& c : e.constituents)
    if (c->type == "NP") c->current_arc = 1;
  clashing << e.buildFS(e.topparse);
  EXPECT_FALSE(e.builtfs);
  EXPECT_EQ("X0: ((num sg))", agreeing.str());
  EXPECT_EQ("X0: ()", clashing.str());

  // The path form reads the same tree from its tree path's nodes in order.
  for (unsigned arc : {0u, 1u}) {
    for (auto& c : e.constituents)
      if (c->type == "NP") c->current_arc = arc;
    std::vector<std::string> patharray;
    std::istringstream nodes(e.buildParsePath(e.topparse));
    // The path string is split on whitespace into one token per node.
    for (std::string node; nodes >> node;) patharray.push_back(node);
    std::ostringstream byPath;
    unsigned counter = 0;
    e.builtfs = true;
    // counter moves through patharray as nodes are used and ends at the index of the last token,
    // one less than the path's size.
    byPath << e.buildFS(patharray, counter);
    EXPECT_EQ(arc == 0, e.builtfs);
    EXPECT_EQ(patharray.size() - 1, counter);
    EXPECT_EQ(arc == 0 ? agreeing.str() : clashing.str(), byPath.str());
  }
}

// S swaps P and Q; P has three rules (keep, swap, insert y), Q two.
class SwapGrammar : public TransferSearch {
 protected:
  void SetUp() override {
    Load("search-swap.trf");
    e.findalltrans = true;
  }
};

// With the children swapped, the first source child P is transferred last. P's rules change
// fastest, and Q advances only when its own step fails, as the fail-list case shows.
TEST_F(SwapGrammar, SecondChildAdvancesOnlyWhenItsStepFails) {
  struct Case {
    const char* what;
    const char* fail;
    unsigned xferprune;
    const char* expect;
  };
  const Case kCases[] = {
      // P, the first source child, is transferred last: its rules are tried
      // and Q's second rule never is.
      {"plain", "", 0,
       "c d a b | ((S,1 (Q,1 (C,1 'c') (D,1 'd') ) (P,1 (A,1 'a') (B,1 'b') ) ) )\n"
       "c d b a | ((S,1 (Q,1 (C,1 'c') (D,1 'd') ) (P,2 (B,1 'b') (A,1 'a') ) ) )\n"
       "c d a y b | ((S,1 (Q,1 (C,1 'c') (D,1 'd') ) (P,3 (A,1 'a') (LITERAL 'y') (B,1 'b') ) ) "
       ")\n"},
      // Q's first rule fails, so Q advances; P is tried with Q,2 kept.
      {"Q,1 failing", "Q,1", 0,
       "d c a b | ((S,1 (Q,2 (D,1 'd') (C,1 'c') ) (P,1 (A,1 'a') (B,1 'b') ) ) )\n"
       "d c b a | ((S,1 (Q,2 (D,1 'd') (C,1 'c') ) (P,2 (B,1 'b') (A,1 'a') ) ) )\n"
       "d c a y b | ((S,1 (Q,2 (D,1 'd') (C,1 'c') ) (P,3 (A,1 'a') (LITERAL 'y') (B,1 'b') ) ) "
       ")\n"},
      // Rules at position 2 or later of a group are not applied.
      {"xferprune 1", "", 1,
       "c d a b | ((S,1 (Q,1 (C,1 'c') (D,1 'd') ) (P,1 (A,1 'a') (B,1 'b') ) ) )\n"
       "c d b a | ((S,1 (Q,1 (C,1 'c') (D,1 'd') ) (P,2 (B,1 'b') (A,1 'a') ) ) )\n"},
  };
  for (const Case& c : kCases) {
    e.rulefaillist.clear();
    // An empty fail string adds nothing; the list was cleared above, so only this case's rule is
    // on it.
    if (*c.fail) e.addRuleFail(c.fail);
    // With xferprune 1, P's third rule is not applied and the run ends after two translations.
    e.xferprune = c.xferprune;
    EXPECT_EQ(c.expect, Translate("a b c d")) << c.what;
  }
}

// A call works on the forest under its start constituent only: the search
// state of every other chart constituent is left as it was, so the cost of a
// call does not grow with the chart (a lattice run makes one call per
// constituent). Constituent 5 is "a b"; the top is outside its forest.
TEST_F(AmbiguousGrammar, CallLeavesConstituentsOutsideItsForestAlone) {
  ASSERT_EQ(1, e.parse("a b c"));
  ASSERT_EQ("8:0 5:0 3:1 0 4:1 1 6:1 2", e.buildParsePath(e.topparse));
  // Arbitrary search state is planted on the top constituent, which lies outside constituent 5's
  // forest; every field must be unchanged after the call.
  Constituent& top = *e.constituents[static_cast<std::size_t>(e.topparse)];
  top.current_arc = 1;
  top.current_rule = 1;
  top.tconst_pos = 7;
  top.transferwalker_state = {9};
  top.srcwalker_state = {9};
  std::vector<std::string> out;
  // "a b" transfers both ways, keeping its order with S,1 and swapping it with S,2.
  EXPECT_EQ(2, e.transfer(5, out));
  EXPECT_EQ(std::vector<std::string>({"a b", "b a"}), out);
  EXPECT_EQ(1u, top.current_arc);
  EXPECT_EQ(1u, top.current_rule);
  EXPECT_EQ(7u, top.tconst_pos);
  EXPECT_EQ(std::deque<unsigned>{9}, top.transferwalker_state);
  EXPECT_EQ(std::deque<int>{9}, top.srcwalker_state);
  // A whole-sentence call still starts every constituent of its forest
  // afresh, the top from its first arc.
  EXPECT_EQ(7, e.transfer(e.topparse, out));
}

// Loaded here rather than through a derived fixture; the walk ends at the cycle and still gives
// one tree and one translation.
TEST_F(TransferSearch, ConstituentPackedBelowItselfEndsTheWalk) {
  Load("search-cycle.trf");
  e.findalltrans = true;
  EXPECT_EQ("v | ((S,1 (A,1 (B,2 (W,1 'v') ) ) ) )\n", Translate("w"));
  EXPECT_EQ(1, e.countParses(e.topparse));
}

// One constituent with four arcs, arc i using rule i. Sorting by group score, high first: 0.9,
// 0.5, 0.5, 0.1 gives {3, 1, 2}, then 0, with the tied 1 kept before 2. Sorting by arc score: 0.7,
// 0.3, 0.2, 0.2 gives {0, 2, 1, 3}, with 1 kept before 3. parseprune keeps only that many arcs
// from the front.
TEST(ArcOrdering, SortsByScoreKeepingTiesAndPrunes) {
  struct Case {
    const char* what;
    bool context;
    unsigned prune;
    std::vector<unsigned> expect;
  };
  const Case kCases[] = {
      {"group scores", false, 10, {3, 1, 2, 0}},
      {"group scores, pruned", false, 2, {3, 1}},
      {"arc scores", true, 10, {0, 2, 1, 3}},
      {"arc scores, pruned", true, 1, {0}},
  };
  for (const Case& c : kCases) {
    // A fresh engine per case, because sorting reorders the constituent's arcs in place.
    TransferEngine e;
    const float groupScores[] = {0.1f, 0.5f, 0.5f, 0.9f};
    const double arcScores[] = {0.7, 0.2, 0.3, 0.2};
    auto k = std::make_unique<Constituent>();
    for (unsigned i = 0; i < 4; ++i) {
      auto g = std::make_unique<ParseGroup>();
      g->score = groupScores[i];
      e.parsegroups.push_back(std::move(g));
      auto a = std::make_unique<Arc>();
      a->rule = i;
      a->score = arcScores[i];
      e.arcs.push_back(std::move(a));
      // The constituent holds indices into e.arcs, not the arcs themselves.
      k->arcs.push_back(i);
    }
    e.constituents.push_back(std::move(k));
    e.parseprune = c.prune;
    if (c.context)
      e.sortRuleApplicationInContext();
    else
      e.sortRuleApplication();
    EXPECT_EQ(c.expect, e.constituents[0]->arcs) << c.what;
  }
}

}  // namespace
