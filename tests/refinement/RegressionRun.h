// tests/refinement/RegressionRun.h
// A run of refine over three corrections where the third refinement undoes
// the first one's fix: the first log deletes the article of "the black cat
// sleeps" (a copy of the entry the -> el with an empty target side), the
// second deletes the pronoun of "she sleeps", the third moves the adjective
// of "the black dog sleeps" before the noun, which disables the entry
// black -> negro and the noun-phrase rule the first fix relies on.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/RunProgram.h"

namespace regressionrun {

inline const std::string kRefine = std::string(REFINE_BIN_DIR) + "/refine";
inline const std::string kLogs[] = {"1-cat.log", "2-she.log", "3-dog.log"};

// Runs refine in `dir` over copies of the fixture, with the regression check
// on or off.
inline testsupport::RunResult Run(const testsupport::TempDir& dir, bool check) {
  using testsupport::ReadFile;
  const std::string data = std::string(REFINE_TEST_SRC) + "/data/regression/";
  const std::string grammar =
      dir.write("grammar.trf", ReadFile(std::string(REFINE_TEST_DATA) + "/grammar.trf"));
  const std::string lexicon =
      dir.write("lexicon.trf", ReadFile(std::string(REFINE_TEST_DATA) + "/lexicon.trf"));
  const std::string init = dir.write("init.txt", "findall on\nnormalizecase upper\nshowtrace src\n");
  std::filesystem::create_directory(dir.file("logs"));
  for (const std::string& log : kLogs)
    dir.write("logs/" + log, ReadFile(data + "logs/" + log));
  dir.write("dirs.txt", "logs\n");
  setenv("REFINE_PREPROCESS_SCRIPT", REFINE_TEST_SRC "/../../tools/PreProcessLogFiles.pl", 1);
  setenv("REFINE_CHECK", check ? "on" : "off", 1);
  testsupport::RunResult r = testsupport::RunProgram(
      kRefine, {"refine", "-d", "1", "-g", grammar, "-l", lexicon, "-i", init}, dir.path());
  unsetenv("REFINE_CHECK");
  return r;
}

}  // namespace regressionrun
