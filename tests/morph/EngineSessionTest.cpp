// tests/morph/EngineSessionTest.cpp
// The engine shell translating inflected English into inflected Spanish
// with morph-server for analysis and generation, both on loopback.
#include <gtest/gtest.h>

#include <string>

#include "tests/morph/ServerProcess.h"
#include "tests/support/RunProgram.h"

namespace {

using morphtest::ServerProcess;

const std::string kSrc = REFINE_TEST_SRC;
const std::string kTags = kSrc + "/../../morph/tags/eng-spa.tags";
const std::string kGrammar = kSrc + "/data/grammar.trf";
const std::string kLexicon = kSrc + "/data/lexicon.trf";

class EngineSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(analyser.running());
    ASSERT_TRUE(generator.running());
  }

  // The shell's output for `commands` after an init file of `init`, which
  // may name the servers' ports as ANALYSER and GENERATOR.
  std::string Session(std::string init, const std::string& commands) {
    for (auto [name, port] : {std::pair<std::string, int>{"ANALYSER", analyser.port()},
                              {"GENERATOR", generator.port()}})
      for (std::size_t at; (at = init.find(name)) != std::string::npos;)
        init.replace(at, name.size(), std::to_string(port));
    const std::string file = dir.write("init.txt", init);
    auto r = testsupport::RunProgram(std::string(REFINE_BIN_DIR) + "/transfer-engine",
                                     {"transfer-engine", file}, dir.path(), commands);
    EXPECT_EQ(0, r.status) << r.err;
    return r.out;
  }

  std::string Header(const std::string& policy) const {
    return "Setting normalizecase to " + policy +
           "\n"
           "Init morph server on 127.0.0.1 port " +
           std::to_string(analyser.port()) +
           "\n"
           " Morphology connected\n"
           "Init gen morph server on 127.0.0.1 port " +
           std::to_string(generator.port()) +
           "\n"
           " Generational Morphology connected\n"
           "Loading rule file " +
           kGrammar +
           " with 4 rules added\n"
           "Loading lexicon file " +
           kLexicon + " with 8 lexical entries added\n";
  }

  const std::string servers =
      "morphserver 127.0.0.1 ANALYSER\n"
      "genmorphserver 127.0.0.1 GENERATOR\n"
      "loadgra " +
      kGrammar + "\nloadlex " + kLexicon + "\n";

  ServerProcess analyser{"analyse", {"--fst", morphtest::kAnalyser, "--tags", kTags}};
  ServerProcess generator{"generate", {"--fst", morphtest::kGenerator, "--tags", kTags}};
  testsupport::TempDir dir;
};

// Worked out by hand from the grammar: the subject's number reaches the
// verb, the noun's gender its determiner and adjective, the English tense
// the Spanish one (past as the preterite).
const char kSentences[] =
    "trans the dogs sleep\n"
    "trans the dog sleeps\n"
    "trans the children slept\n"
    "trans the red houses sleep\n"
    "trans the women slept\n"
    "trans the dog slept\n";
const char kTranslations[] =
    "0: LOS PERROS DUERMEN\n"
    "0: EL PERRO DUERME\n"
    "0: LOS NIñOS DURMIERON\n"
    "0: LAS CASAS ROJAS DUERMEN\n"
    "0: LAS MUJERES DURMIERON\n"
    "0: EL PERRO DURMIó\n";

TEST_F(EngineSession, InflectedSentencesWordByWord) {
  EXPECT_EQ(Header("UPPER-CASE") + kTranslations,
            Session("normalizecase upper\n" + servers, kSentences));
  // Subject and verb disagree: no sentence, the words each on its own; the
  // verb, without the tense and person the sentence would give it, in the
  // infinitive (the tag table's default).
  EXPECT_EQ(Header("UPPER-CASE") +
                " * No complete translation found\n"
                "LOS PERROS DORMIR \n",
            Session("normalizecase upper\n" + servers, "trans the dogs sleeps\n"));
}

TEST_F(EngineSession, InflectedSentencesWhole) {
  EXPECT_EQ(Header("UPPER-CASE") + "Setting do morphology by sentence to ON\n" + kTranslations,
            Session("normalizecase upper\n" + servers + "parsebyfs on\n", kSentences));
}

// Under a policy that keeps case, the analyses are read as the server wrote
// them: the lower-case rule files find their words and the generated forms
// come back in lower case.
TEST_F(EngineSession, DefaultCasePolicy) {
  EXPECT_EQ(Header("Off") + "0: los perros duermen\n",
            Session("normalizecase off\n" + servers, "trans the dogs sleep\n"));
}

}  // namespace
