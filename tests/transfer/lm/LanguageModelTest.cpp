// tests/transfer/lm/LanguageModelTest.cpp
// The n-gram model on a hand-written model of a few Spanish words whose
// scores are worked out below: back-off, caching of blocks, unknown words,
// ordering of translations and the model's partial translation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

const std::string kData = std::string(REFINE_TEST_SRC) + "/data/";

class LanguageModel : public ::testing::Test {
 protected:
  void Load(const std::string& index, const std::string& model) {
    StreamCapture o(std::cout);
    StreamCapture r(std::cerr);
    e.loadLM(index, model);
    out = o.text();
    err = r.text();
  }
  TransferEngine e;
  std::string out, err;
};

TEST_F(LanguageModel, StringProbBacksOffAsTheModelSays) {
  Load(kData + "lm-tiny.idx", kData + "lm-tiny.txt");
  EXPECT_EQ(out, " LM Type count: 8\n");
  EXPECT_EQ(err, "");
  const struct {
    const char* text;
    bool logdomain;
    double expected;
  } cases[] = {
      {"el", false, -1},
      {"xyz", false, -10},
      {"xyz qqq", false, -10},
      {"xyz qqq", true, -20},
      {"El  PERRO", false, (-1 - 0.5) / 2},  // any case, any white space
      // bigram absent: unigram of el plus back-off weight of perro
      {"perro el", false, (-2 + -1 - 0.3) / 2},
      {"el perro duerme", false, (-1 - 0.5 - 0.1) / 3},
      // trigram absent: bigram "perro duerme"; "gato perro" has no weight
      {"gato perro duerme", false, (-2.5 - 2 - 0.4) / 3},
      // trigram absent: bigram "perro ve" plus weight of bigram "el perro"
      {"el perro ve", false, (-1 - 0.5 - 0.05 - 0.2) / 3},
      // trigram and bigram absent: unigram mira plus weight of unigram perro
      {"el perro mira", false, (-1 - 0.5 - 1 - 0.3) / 3},
      {"el perro mira", true, -1 - 0.5 - 1 - 0.3},
      // "solo el" is in the file, but the index gives solo no bigram block
      {"solo el", false, (-2 - 1) / 2.0},
      {"solo el", false, (-2 - 1) / 2.0},
  };
  for (const auto& c : cases) {
    e.logdomain = c.logdomain;
    EXPECT_NEAR(e.stringProb(c.text), c.expected, 1e-5) << c.text << " " << c.logdomain;
  }
  float prob = 1, bow = 1;
  EXPECT_FALSE(e.ngramProb("solo el", prob, bow));
  EXPECT_EQ(prob, 0.0f);
  EXPECT_EQ(bow, 0.0f);
  EXPECT_TRUE(e.ngramProb("el perro", prob, bow));
  EXPECT_FLOAT_EQ(prob, -0.5f);
  EXPECT_FLOAT_EQ(bow, -0.2f);
  // A text without words scores as an unknown word.
  e.logdomain = false;
  EXPECT_EQ(e.stringProb("  "), -10.0f);
}

TEST_F(LanguageModel, ABlockIsReadOnce) {
  TempDir dir;
  const std::string model = dir.write("lm.txt", ReadFile(kData + "lm-tiny.txt"));
  Load(kData + "lm-tiny.idx", model);
  float prob = 0, bow = 0;
  ASSERT_TRUE(e.ngramProb("el perro", prob, bow));
  // The file changes under the open model: the line that ended the bigrams
  // of "el" becomes one more of them. What was found stays as found.
  {
    std::ofstream clobber(model, std::ios::in | std::ios::out);
    clobber.seekp(121);
    clobber << "-0.9\tel duerme\t-0\n";
  }
  EXPECT_TRUE(e.ngramProb("EL PERRO", prob, bow));
  EXPECT_FLOAT_EQ(prob, -0.5f);
  EXPECT_TRUE(e.ngramProb("el gato", prob, bow));
  EXPECT_FLOAT_EQ(prob, -0.7f);
  EXPECT_FALSE(e.ngramProb("el duerme", prob, bow));
  EXPECT_EQ(e.lm.lmloaded.size(), 1u);
  // A block not read before finds the file as it is now: the bigrams of
  // "perro" begin with a line of another block.
  EXPECT_FALSE(e.ngramProb("perro duerme", prob, bow));
}

// An n-gram that stands twice in its block answers from its last line, on
// the first query and on every later one, whatever the case of its lines
// and whatever was asked before.
TEST_F(LanguageModel, AnswersDoNotDependOnTheOrderOfQueries) {
  const struct {
    const char* name;
    const char* bigrams;  // the bigram block of "el", at offset 20
  } cases[] = {
      {"same line twice", "-0.5\tel perro\n-0.9\tel perro\n-0.7\tel gato\n"},
      {"upper case", "-0.5\tEL PERRO\n-0.9\tEL PERRO\n-0.7\tEL GATO\n"},
      {"equal in upper case", "-0.5\tel perro\n-0.7\tel gato\n-0.9\tEl Perro\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string model =
        dir.write("lm.txt", std::string("-1\tel\t-0.5\n-2\tperro\n") + c.bigrams);
    const std::string index = dir.write("lm.idx", "el\t0 20\nperro\t11\n");
    Load(index, model);
    for (int query = 0; query < 3; ++query) {
      float prob = 0, bow = 0;
      EXPECT_TRUE(e.ngramProb("el perro", prob, bow)) << c.name;
      EXPECT_FLOAT_EQ(prob, -0.9f) << c.name << ", query " << query;
      EXPECT_TRUE(e.ngramProb("el gato", prob, bow)) << c.name;
      EXPECT_FLOAT_EQ(prob, -0.7f) << c.name << ", query " << query;
    }
    e.lm.lmloaded.clear();
  }
  // "solo el" stands in the file right after the unigram of "negro", but
  // the index gives "solo" no bigram block: it is not in the model, even
  // after the unigram of "negro" was looked up.
  Load(kData + "lm-tiny.idx", kData + "lm-tiny.txt");
  float prob = 0, bow = 0;
  EXPECT_TRUE(e.ngramProb("negro", prob, bow));
  EXPECT_FALSE(e.ngramProb("solo el", prob, bow));
}

TEST_F(LanguageModel, FilesThatCannotBeOpened) {
  Load(kData + "missing.idx", kData + "lm-tiny.txt");
  EXPECT_EQ(err, "Cannot open LM Index file " + kData + "missing.idx\n");
  EXPECT_EQ(out, "");
  Load(kData + "lm-tiny.idx", kData + "missing.txt");
  EXPECT_EQ(err, "Cannot open LM file " + kData + "missing.txt\n");
  EXPECT_EQ(e.stringProb("el perro"), -10.0f);
}

TEST_F(LanguageModel, SortByProbPutsTheBestFirst) {
  Load(kData + "lm-tiny.idx", kData + "lm-tiny.txt");
  // One translation: nothing to order and nothing scored.
  std::vector<std::string> one{"el ve"}, oneTrace{"t"};
  e.sortByProb(one, oneTrace);
  EXPECT_TRUE(e.lm.lmloaded.empty());

  std::vector<std::string> translations{"el ve", "el perro", "mira", "el gato"};
  std::vector<std::string> traces{"1", "2", "3", "4"};
  e.sortByProb(translations, traces);
  // el perro -0.75, el gato -0.85, mira -1, el ve -2.25
  EXPECT_EQ(translations, (std::vector<std::string>{"el perro", "el gato", "mira", "el ve"}));
  EXPECT_EQ(traces, (std::vector<std::string>{"2", "4", "3", "1"}));

  // In context: after "el perro", ve (-0.25 with back-off) beats mira (-1.3).
  std::vector<std::string> verbs{"mira", "ve"};
  std::vector<std::string> none;
  e.sortByProb(verbs, none);
  EXPECT_EQ(verbs, (std::vector<std::string>{"mira", "ve"}));
  e.sortByProb("el perro", "", verbs, none);
  EXPECT_EQ(verbs, (std::vector<std::string>{"ve", "mira"}));
  EXPECT_TRUE(none.empty());
}

TEST_F(LanguageModel, BestPartialUsesTheChunkBeforeAsContext) {
  {
    StreamCapture o(std::cout);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-grammar.trf"), 5);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-lexicon.trf"), 12);
  }
  Load(kData + "lm-tiny.idx", kData + "lm-tiny.txt");
  e.uselm = true;
  e.allowedpartials = {"NP", "VP"};  // no sentence chunk
  std::string result;
  {
    StreamCapture o(std::cout);
    StreamCapture r(std::cerr);
    e.parse("the dog sees");
    result = e.bestpartiallm();
    err = r.text();
  }
  // "el perro" (two words) is chosen first; alone ve scores -3 and mira -1,
  // after it ve wins.
  EXPECT_EQ(result, "el perro ve ");
  EXPECT_EQ(err, "LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0\n");
  EXPECT_FALSE(e.findalltrans);
}

}  // namespace
