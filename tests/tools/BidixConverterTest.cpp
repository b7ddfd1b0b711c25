// tests/tools/BidixConverterTest.cpp
// The bilingual-dictionary converter run as a user runs it, on a small dump
// written by hand: entries, counts, the written file, and bad input.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "tests/support/RunProgram.h"

namespace {

const std::string kScript = REFINE_TEST_SRC "/../../tools/bidix2trf.pl";
const std::string kData = REFINE_TEST_SRC "/data";

testsupport::RunResult Convert(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{"perl", kScript};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProgram("/usr/bin/perl", argv, "", input);
}

// Two paths to each of house<n> and house<vblex>, a loop, a quoted word, a
// compound source, and one pair of every kind that is skipped.
TEST(BidixConverter, SmallDumpGivesEntriesAndCounts) {
  const auto r = Convert({"--tags", kData + "/small.tags", kData + "/small.att"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(testsupport::ReadFile(kData + "/small.trf"), r.out);
  EXPECT_EQ(testsupport::ReadFile(kData + "/small.counts"), r.err);
}

TEST(BidixConverter, ReadsStandardInputAndWritesWholeFile) {
  testsupport::TempDir dir;
  const std::string out = dir.file("lexicon.trf");
  const auto r = Convert({"--tags", kData + "/small.tags", "--out", out},
                         testsupport::ReadFile(kData + "/small.att"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(testsupport::ReadFile(kData + "/small.trf"), testsupport::ReadFile(out));
  // Nothing is left beside it.
  int files = 0;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) files += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(1, files);
}

TEST(BidixConverter, EntriesLoadIntoTheEngine) {
  testsupport::TempDir dir;
  // Loaded as a rule file every entry is read at once, not when its word occurs.
  const std::string init = dir.write("init.txt", "loadgra " + kData + "/small.trf\n");
  const auto r = testsupport::RunProgram(REFINE_BIN_DIR "/transfer-engine",
                                         {"transfer-engine", init}, "", "");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("with 7 rules added")) << r.out;
  EXPECT_EQ(std::string::npos, r.err.find("MALFORMED")) << r.err;
}

TEST(BidixConverter, BadInputIsReportedWithoutOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{kData + "/small.att"}, "no tag table given"},
      {{"--tags", kData + "/none.tags", kData + "/small.att"}, "cannot open tag table"},
      {{"--tags", kData + "/small.tags", kData + "/none.att"}, "cannot open dump"},
      {{"--tags", kData + "/small.tags", "--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    const auto r = Convert(c.args);
    EXPECT_NE(0, r.status) << c.message;
    EXPECT_EQ("", r.out) << c.message;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  }
  const auto empty = Convert({"--tags", kData + "/small.tags"}, "");
  EXPECT_NE(0, empty.status);
  EXPECT_NE(std::string::npos, empty.err.find("holds no transducer")) << empty.err;
}

}  // namespace
