// tests/refinement/ReloadPathRunTest.cpp
// A generated run of a few hundred corrections of every kind gives the same
// transcript, messages and files, byte for byte, whether the engine takes
// unchanged rules back on each reload or stores every rule of every written
// file anew (the plain path, chosen by REFINE_PLAIN_RULE_LOADING).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kRefine = std::string(REFINE_BIN_DIR) + "/refine";
constexpr int kLogs = 150;
const std::string kSep = "------------------------------------------------\n";

struct Word {
  std::string sl;
  std::string tl;
};

// A distinct lower-case word for each number.
std::string Letters(int n) {
  std::string word;
  do {
    word += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return word;
}

// `count` entries of category `cat` in the layout of the shared lexicon;
// every fifth source word has a second entry of its own, in the same group.
std::vector<Word> Entries(const std::string& cat, const std::string& sl, const std::string& tl,
                          int count, std::string& lexicon) {
  std::vector<Word> out;
  int index = 0;
  for (int i = 0; i < count; ++i) {
    Word w{sl + Letters(i), tl + Letters(i)};
    for (int copy = 0; copy < (i % 5 == 4 ? 2 : 1); ++copy) {
      const std::string target = copy == 0 ? w.tl : w.tl + "x";
      lexicon += "{" + cat + "," + std::to_string(++index) + "}\n" + cat + "::" + cat +
                 " |: [\"" + w.sl + "\"] -> [\"" + target + "\"]\n(\n(x1::y1)\n((x0 form) = \"" +
                 w.sl + "\")\n((y0 form) = \"" + target + "\")\n)\n\n";
    }
    if (i % 5 != 4) out.push_back(w);
  }
  return out;
}

// One log for the sentence "a n v", translated "n' a' v'"; `kind` chooses
// the correction: 0 edits the adjective into `other`'s translation, 1
// deletes it, 2 moves it before the noun, 3 adds a word before it and 4 does
// so and aligns the new word to it.
std::string Log(int kind, const Word& a, const Word& n, const Word& v, const Word& other) {
  const std::string sl = a.sl + " " + n.sl + " " + v.sl;
  const std::string tl = n.tl + " " + a.tl + " " + v.tl;
  std::string blocks, ctl;
  switch (kind) {
    case 0:
      blocks = kSep + "Current Word Edited\n\"" + a.tl + "\" \"" + other.tl +
               "\"\n----------\nClueWord: " + n.tl + " " + n.sl + "\n" + kSep;
      ctl = n.tl + " " + other.tl + " " + v.tl;
      break;
    case 1:
      blocks = kSep + "Move to Trash\n\"" + a.tl + "\"\n";
      ctl = n.tl + " " + v.tl;
      break;
    case 2:
      ctl = a.tl + " " + n.tl + " " + v.tl;
      blocks = kSep + "Word has moved\nBefore: " + tl + " *\nAfter: " + ctl + " *\n";
      break;
    default:
      ctl = n.tl + " muy " + a.tl + " " + v.tl;
      blocks = kSep + "New word created\n\"muy\"\n" + kSep + "Word has moved\nBefore: " + tl +
               " *\nAfter: " + ctl + " *\n";
      if (kind == 4) blocks += kSep + "Manual alignment change\n\"" + a.sl + "\" \"muy\"\n";
      break;
  }
  return "Emendo correction log\nuser = test\nsubmit = FIX TRANSLATION\nsl = " + sl +
         "\ntl1 = " + tl + "\ntl1-al = ((1,2),(2,1),(3,3))\nSource sentence: \"" + sl +
         "\"\nTranslation: \"" + tl + "\"\n" + blocks + kSep + "Final Sentences\n\"" + sl +
         "\"\n\"" + ctl + "\"\n";
}

struct RunFiles {
  RunResult result;
  std::vector<std::string> names;  // every file of the run's folder
};

RunFiles RefineGenerated(const TempDir& dir, bool plain) {
  std::string lexicon;
  const std::vector<Word> adj = Entries("ADJ", "ja", "ajo", 100, lexicon);
  const std::vector<Word> n = Entries("N", "nu", "nom", 80, lexicon);
  const std::vector<Word> v = Entries("V", "ve", "ver", 40, lexicon);
  dir.write("lexicon.trf", lexicon);
  dir.write("grammar.trf",
            "{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n(X1::Y1)\n(X2::Y2)\n)\n\n"
            "{NP,1}\nNP::NP : [N] -> [N]\n(\n(X1::Y1)\n)\n\n"
            "{NP,2}\nNP::NP : [ADJ N] -> [N ADJ]\n(\n(X1::Y2)\n(X2::Y1)\n)\n\n"
            "{VP,1}\nVP::VP : [V] -> [V]\n(\n(X1::Y1)\n)\n");
  dir.write("init.txt", "findall on\nnormalizecase upper\nshowtrace src\n");
  dir.write("dirs.txt", "logs\n");
  std::filesystem::create_directory(dir.file("logs"));
  for (int i = 0; i < kLogs; ++i)
    dir.write("logs/" + std::to_string(1000 + i) + ".log",
              Log(i % 5, adj[static_cast<std::size_t>(i * 7) % adj.size()],
                  n[static_cast<std::size_t>(i * 13) % n.size()],
                  v[static_cast<std::size_t>(i * 17) % v.size()],
                  adj[(static_cast<std::size_t>(i * 7) + adj.size() / 2) % adj.size()]));
  // Without the regression check, whose worker processes would make the run
  // too slow for a test; the run's reloads are the same.
  std::vector<std::string> args = {"env", "REFINE_CHECK=off"};
  if (plain) args.push_back("REFINE_PLAIN_RULE_LOADING=1");
  args.push_back("REFINE_PREPROCESS_SCRIPT=" REFINE_TEST_SRC "/../../tools/PreProcessLogFiles.pl");
  args.push_back(kRefine);
  for (const char* a : {"-d", "2", "-g", "grammar.trf", "-l", "lexicon.trf", "-i", "init.txt"})
    args.push_back(a);
  RunFiles run;
  run.result = RunProgram("/usr/bin/env", args, dir.path());
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.is_regular_file()) run.names.push_back(entry.path().filename().string());
  std::sort(run.names.begin(), run.names.end());
  return run;
}

TEST(ReloadPathRun, WritesTheSameTranscriptAndFilesAsThePlainPath) {
  TempDir quickDir, plainDir;
  const RunFiles quick = RefineGenerated(quickDir, false);
  const RunFiles plain = RefineGenerated(plainDir, true);
  ASSERT_EQ(0, plain.result.status) << plain.result.err;
  ASSERT_EQ(0, quick.result.status) << quick.result.err;

  // The run refines: rule files are written for most corrections, and both
  // kinds of test outcome occur.
  const auto refined = std::count_if(plain.names.begin(), plain.names.end(), [](const auto& s) {
    return s.find("-REFINED-") != std::string::npos;
  });
  EXPECT_GT(refined, kLogs / 2);
  EXPECT_NE(std::string::npos, plain.result.out.find("Refinement was successfull"));
  EXPECT_NE(std::string::npos, plain.result.out.find("Refinement did not work"));

  // The folders' paths differ; everything else is the same.
  auto relative = [](std::string text, const std::string& path) {
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
      text.replace(at, path.size(), "DIR");
    return text;
  };
  EXPECT_EQ(relative(plain.result.out, plainDir.path()), relative(quick.result.out, quickDir.path()));
  EXPECT_EQ(relative(plain.result.err, plainDir.path()), relative(quick.result.err, quickDir.path()));
  ASSERT_EQ(plain.names, quick.names);
  for (const std::string& name : plain.names)
    EXPECT_EQ(relative(ReadFile(plainDir.file(name)), plainDir.path()),
              relative(ReadFile(quickDir.file(name)), quickDir.path()))
        << name;
}

}  // namespace
