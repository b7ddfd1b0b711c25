// tests/examples/PairRefineTest.cpp
// refine over the en-es pair's correction logs of FAQ sentences, with the
// pair's grammar, the built lexicon and both morphology servers: the run
// completes, every refined rule file loads again, and the results of the
// actions are counted (2: corrected translation produced and the wrong one
// no longer; 1: both produced; 0: corrected translation not produced).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/morph/ServerProcess.h"
#include "tests/support/RunProgram.h"

namespace {

const std::string kRoot = REFINE_TEST_SRC "/../..";
const std::string kPair = kRoot + "/examples/en-es";
const std::string kTags = kRoot + "/morph/tags/eng-spa.tags";
const std::string kBin = REFINE_BIN_DIR;
const std::string kLexicon = PAIR_LEXICON;
const std::string kData = "/usr/share/apertium/apertium-eng-spa";

bool Usable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Files(const std::string& dir, const std::string& part) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.find(part) != std::string::npos) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(PairRefine, CorrectionLogsOfTheFaqRefineThePair) {
  if (!Usable(kBin + "/morph-server") || !Usable(kLexicon) || !Usable(kData))
    GTEST_SKIP() << "needs morph-server, the built lexicon and apertium-eng-spa";
  // Both servers on free loopback ports, stopped by their process ids.
  morphtest::ServerProcess analyse("analyse",
                                   {"--fst", kData + "/eng-spa.automorf.bin", "--tags", kTags});
  morphtest::ServerProcess generate("generate",
                                    {"--fst", kData + "/eng-spa.autogen.bin", "--tags", kTags});
  ASSERT_GT(analyse.port(), 0);
  ASSERT_GT(generate.port(), 0);

  // refine writes numbered and refined copies beside the files it is given,
  // so the run works on copies in a folder of its own.
  testsupport::TempDir dir;
  const std::string logs = kPair + "/corrections/logs";
  ASSERT_EQ(0, testsupport::RunProgram("/bin/cp", {"cp", "-r", logs, dir.path()}).status);
  ASSERT_EQ(40u, Files(dir.file("logs"), ".log").size());
  dir.write("dirs.txt", "logs\n");
  dir.write("grammar.trf", testsupport::ReadFile(kPair + "/grammar.trf"));
  ASSERT_EQ(0,
            testsupport::RunProgram("/bin/cp", {"cp", kLexicon, dir.file("lexicon.trf")}).status);
  std::string init = testsupport::ReadFile(kPair + "/init.txt") +
                     testsupport::ReadFile(kPair + "/corrections/refine.txt");
  init = Replace(init, "@ANALYSIS_PORT@", std::to_string(analyse.port()));
  init = Replace(init, "@GENERATION_PORT@", std::to_string(generate.port()));
  dir.write("init.txt", init);

  setenv("REFINE_PREPROCESS_SCRIPT", (kRoot + "/tools/PreProcessLogFiles.pl").c_str(), 1);
  const auto run = testsupport::RunProgram(
      kBin + "/refine",
      {"refine", "-d", "1", "-g", "grammar.trf", "-l", "lexicon.trf", "-i", "init.txt"},
      dir.path());
  ASSERT_EQ(0, run.status) << run.err.substr(0, 2000);
  EXPECT_EQ(40, Count(run.out, "\nFile : ")) << "every log becomes an instance";

  const int two = Count(run.out, "Refinement was successfull. Stopping here");
  const int one = Count(run.out, "Refinement was successfull, but lexical ambiguity increased");
  const int zero = Count(run.out, "Moving to Grammar Rule Refinements\n") +
                   Count(run.out, "Refinement did not work, need to revise manually\n");
  EXPECT_EQ(Count(run.out, "Checking refined lattice for the presence of CTL and TL sentences"),
            two + one + zero);
  std::cout << "refine over 40 FAQ correction logs: " << two + one + zero
            << " refinements tested; result 2: " << two << ", 1: " << one << ", 0: " << zero
            << std::endl;
  RecordProperty("result_2", two);
  RecordProperty("result_1", one);
  RecordProperty("result_0", zero);

  // Every refined file loads into a fresh engine without a malformed rule.
  std::vector<std::string> refined = Files(dir.path(), "-REFINED-");
  ASSERT_FALSE(refined.empty());
  std::string session;
  for (const std::string& f : refined) session += "clearall\nloadgra " + f + "\n";
  const auto load =
      testsupport::RunProgram(kBin + "/transfer-engine", {"transfer-engine"}, dir.path(), session);
  ASSERT_EQ(0, load.status);
  EXPECT_EQ(static_cast<int>(refined.size()), Count(load.out, " rules added")) << load.out;
  EXPECT_EQ(0, Count(load.out, "with 0 rules added")) << load.out;
  EXPECT_EQ(0, Count(load.err, "MALFORMED")) << load.err.substr(0, 2000);
  EXPECT_EQ(0, Count(load.err, "unexpected")) << load.err.substr(0, 2000);
}

}  // namespace
