// tests/refinement/AccentsRunTest.cpp
// Corrections to accented Spanish words are learned exactly as unaccented
// ones: the same logs run through refine twice on the engine in UTF-8 mode,
// once spelled without accents and once with them in the old word, the
// corrected word, the clue word and a capitalised first word.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kRefine = std::string(REFINE_BIN_DIR) + "/refine";
const std::string kData = std::string(REFINE_TEST_SRC) + "/data/accents/";
const char* const kLogs[] = {"1-truck.log", "2-he.log"};

// The fixture's words without and with their accents, in every case form the
// fixture, the engine's output and the transcript use.
const std::vector<std::pair<std::string, std::string>> kAccents = {
    {"el", "él"},           {"El", "Él"},           {"EL", "ÉL"},           {"esta", "está"},
    {"ESTA", "ESTÁ"},       {"camion", "camión"},   {"CAMION", "CAMIÓN"},   {"pequena", "pequeña"},
    {"PEQUENA", "PEQUEÑA"}, {"pequeno", "pequeño"}, {"PEQUENO", "PEQUEÑO"}, {"rapida", "rápida"},
    {"RAPIDA", "RÁPIDA"},   {"rapido", "rápido"},   {"RAPIDO", "RÁPIDO"},
};

// `text` with each whole ASCII word of the table replaced by its accented form.
std::string Accent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    std::string word = text.substr(i, end - i);
    for (const auto& [plain, accented] : kAccents)
      if (word == plain) word = accented;
    out += word;
    i = end;
  }
  return out;
}

// `text` with every accented form replaced by the plain one, and the run's
// folder by "DIR".
std::string Plain(std::string text, const std::string& dir) {
  for (const auto& [plain, accented] : kAccents)
    for (size_t at; (at = text.find(accented)) != std::string::npos;)
      text.replace(at, accented.size(), plain);
  for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
  return text;
}

struct RunOutput {
  RunResult result;
  std::string lexicon;  // the last refined lexicon
  std::string grammar;  // the last refined grammar
};

// Runs refine over the fixture, spelled through `spell`, in `dir`.
RunOutput RefineFixture(const TempDir& dir, std::string (*spell)(const std::string&)) {
  const std::string grammar = dir.write("grammar.trf", spell(ReadFile(kData + "grammar.trf")));
  const std::string lexicon = dir.write("lexicon.trf", spell(ReadFile(kData + "lexicon.trf")));
  const std::string init = dir.write("init.txt", ReadFile(kData + "init.txt"));
  std::filesystem::create_directory(dir.file("logs"));
  for (const char* log : kLogs)
    dir.write(std::string("logs/") + log, spell(ReadFile(kData + "logs/" + log)));
  dir.write("dirs.txt", "logs\n");
  setenv("REFINE_PREPROCESS_SCRIPT", REFINE_TEST_SRC "/../../tools/PreProcessLogFiles.pl", 1);
  RunOutput run;
  run.result =
      RunProgram(kRefine, {"refine", "-g", grammar, "-l", lexicon, "-i", init}, dir.path());
  run.lexicon = ReadFile(dir.file("lexicon-REFINED-2.trf"));
  run.grammar = ReadFile(dir.file("grammar-REFINED-2.trf"));
  return run;
}

std::string AsIs(const std::string& text) { return text; }

TEST(AccentedCorrections, AreLearnedAsUnaccentedOnes) {
  TempDir plainDir, accentDir;
  const RunOutput plain = RefineFixture(plainDir, AsIs);
  const RunOutput accented = RefineFixture(accentDir, Accent);
  ASSERT_EQ(0, plain.result.status) << plain.result.err;
  ASSERT_EQ(0, accented.result.status) << accented.result.err;

  // The plain run learns both corrections: the adjective's entry is split
  // by an invented feature, which the clue words' entries then require.
  const std::string& out = plain.result.out;
  EXPECT_NE(std::string::npos, out.find("Got Lexical entry for small and pequena")) << out;
  EXPECT_NE(std::string::npos, out.find("Got Lexical entry for fast and rapida")) << out;
  EXPECT_NE(std::string::npos, out.find("[camion] found in the lexicon")) << out;
  EXPECT_NE(std::string::npos, out.find("[El] found in the lexicon")) << out;
  EXPECT_NE(std::string::npos, plain.lexicon.find("[\"small\"] -> [\"pequeno\"]")) << plain.lexicon;
  EXPECT_NE(std::string::npos, plain.lexicon.find("[\"fast\"] -> [\"rapido\"]")) << plain.lexicon;

  // The accented run does the same, word for word.
  EXPECT_EQ(plain.result.err, Plain(accented.result.err, accentDir.path()));
  EXPECT_EQ(Plain(plain.result.out, plainDir.path()), Plain(accented.result.out, accentDir.path()));
  EXPECT_EQ(plain.lexicon, Plain(accented.lexicon, accentDir.path()));
  EXPECT_EQ(plain.grammar, Plain(accented.grammar, accentDir.path()));
}

}  // namespace
