// tests/refinement/RegressionRunTest.cpp
// The regression check on a whole run: three corrections, the third of
// which breaks the first one's fix. The error stream and the report say so;
// the transcript and the rule files are those of a run without the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/refinement/RegressionRun.h"
#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;

// The first line of the transcript names the build time, which differs
// between two builds of the program, not between two runs.
// The run's folder reads "DIR".
std::string AfterBanner(const std::string& out, const std::string& dir) {
  const size_t end = out.find('\n');
  std::string text = end == std::string::npos ? out : out.substr(end + 1);
  for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
  return text;
}

TEST(RegressionCheckRun, ReportsTheRefinementThatUndoesAnEarlierFix) {
  TempDir with, without;
  const RunResult r = regressionrun::Run(with, true);
  const RunResult plain = regressionrun::Run(without, false);
  ASSERT_EQ(0, r.status) << r.err;
  ASSERT_EQ(0, plain.status) << plain.err;

  // Deleting the article and the pronoun leaves both translations
  // (improved); moving the adjective fixes the third correction and takes
  // the first one's corrected translation away.
  EXPECT_EQ(
      "Regression check after refinement 1 (version 1): fixed 0, improved 1, still wrong 0, "
      "regressed 0\n"
      "Regression check after refinement 2 (version 2): fixed 0, improved 2, still wrong 0, "
      "regressed 0\n"
      "Regression check after refinement 3 (version 3): fixed 1, improved 1, still wrong 0, "
      "regressed 1\n"
      "Regressed after refinement 3: logs/1-cat.log \"the black cat sleeps\"\n",
      r.err);
  EXPECT_EQ("", plain.err);

  // Nothing else changes: the same transcript, the same rule files.
  EXPECT_EQ(AfterBanner(plain.out, without.path()), AfterBanner(r.out, with.path()));
  for (const char* file : {"grammar-ID.trf", "lexicon-ID.trf", "lexicon-REFINED-1.trf",
                           "lexicon-REFINED-2.trf", "lexicon-REFINED-3.trf",
                           "grammar-REFINED-3.trf"}) {
    ASSERT_TRUE(std::filesystem::exists(with.file(file))) << file;
    EXPECT_EQ(ReadFile(without.file(file)), ReadFile(with.file(file))) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(without.file("refine-report.html")));

  // The report names the regression in its summary and in the section of
  // the refinement that caused it, each linked to the correction.
  const std::string report = ReadFile(with.file("refine-report.html"));
  EXPECT_NE(std::string::npos,
            report.find("<li><a href=\"#c1\">correction 1: logs/1-cat.log</a> regressed after "
                        "<a href=\"#r3\">refinement 3</a></li>"))
      << report;
  const size_t third = report.find("<section class=\"refinement\" id=\"r3\">");
  ASSERT_NE(std::string::npos, third);
  const std::string section = report.substr(third, report.find("</section>", third) - third);
  EXPECT_NE(std::string::npos,
            section.find("<li><span class=\"regressed\">regressed</span> <a href=\"#c1\">"
                         "correction 1: logs/1-cat.log</a> &ldquo;the black cat sleeps&rdquo;"))
      << section;
  // The move disabled the entry black -> negro and the rule of the first
  // fix; the report shows both, with their places before and after.
  EXPECT_NE(std::string::npos, section.find("<strong>{ADJ,5}</strong> disabled")) << section;
  EXPECT_NE(std::string::npos, section.find("<strong>{NP,3}</strong> disabled")) << section;
  EXPECT_NE(std::string::npos, section.find("before: " + with.file("grammar-ID.trf") +
                                            ", line 35; after: " +
                                            with.file("grammar-REFINED-3.trf") + ", line 35"))
      << section;
  // Nothing half-written is left.
  for (const auto& entry : std::filesystem::directory_iterator(with.path()))
    EXPECT_EQ(std::string::npos, entry.path().string().find(".part")) << entry.path();
}

// A report that cannot be written is said once; the run and its check go on.
TEST(RegressionCheckRun, AReportThatCannotBeWrittenIsSaidOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("refine-report.html"));
  const RunResult r = regressionrun::Run(dir, true);
  EXPECT_EQ(0, r.status);
  const std::string notWritten = "Cannot write the refinement report \"" +
                                 dir.file("refine-report.html") + "\": Is a directory\n";
  EXPECT_EQ(
      "Regression check after refinement 1 (version 1): fixed 0, improved 1, still wrong 0, "
      "regressed 0\n" +
          notWritten +
          "Regression check after refinement 2 (version 2): fixed 0, improved 2, still wrong 0, "
          "regressed 0\n"
          "Regression check after refinement 3 (version 3): fixed 1, improved 1, still wrong 0, "
          "regressed 1\n"
          "Regressed after refinement 3: logs/1-cat.log \"the black cat sleeps\"\n",
      r.err);
  EXPECT_TRUE(std::filesystem::exists(dir.file("lexicon-REFINED-3.trf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("refine-report.html.part")));
}

}  // namespace
