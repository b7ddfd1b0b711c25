// tests/transfer/lm/LmProgramsTest.cpp
// lm-import and lm-score as a user runs them: an ARPA model converted and
// then used to score text, checked against a back-off score computed here
// straight from the ARPA text; the layout of the converted files; models
// that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kBin = REFINE_BIN_DIR;

// Every back-off case of a trigram model: n-grams with and without back-off
// weights, words in mixed case.
const std::string kArpa =
    "A model for the tests.\n"
    "\n"
    "\\data\\\n"
    "ngram 1=6\n"
    "ngram 2=5\n"
    "ngram 3=2\n"
    "\n"
    "\\1-grams:\n"
    "-1.0\t<s>\t-0.5\n"
    "-0.8\tthe\t-0.3\n"
    "-1.2\tDog\t-0.4\n"
    "-1.5\tbarks\t-0.2\n"
    "-2.0\tcat\n"
    "-1.1\t</s>\n"
    "\n"
    "\\2-grams:\n"
    "-0.4\t<s> the\t-0.1\n"
    "-0.3\tthe dog\t-0.25\n"
    "-0.6\tdog barks\n"
    "-0.9\tthe cat\t-0.05\n"
    "-0.7\tbarks </s>\n"
    "\n"
    "\\3-grams:\n"
    "-0.2\t<s> the dog\n"
    "-0.1\tthe dog barks\n"
    "\n"
    "\\end\\\n";

// The score of a text computed from the ARPA text itself: the sum of the
// per-word back-off scores (the mean outside the log domain).
class ReferenceModel {
 public:
  explicit ReferenceModel(const std::string& arpa) {
    std::istringstream in(arpa);
    int order = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.size() > 2 && line[0] == '\\' && std::isdigit(static_cast<unsigned char>(line[1]))) {
        order = line[1] - '0';
        continue;
      }
      if (order == 0 || line.empty() || line[0] == '\\') continue;
      std::istringstream fields(line);
      double prob = 0, bow = 0;
      fields >> prob;
      std::string ngram, w;
      for (int i = 0; i < order && fields >> w; ++i) ngram += (i ? " " : "") + Upper(w);
      fields >> bow;
      grams_[ngram] = {prob, bow};
    }
  }
  double Score(const std::string& text, bool logdomain) const {
    std::istringstream in(Upper(text));
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    double total = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::string uni = w[i];
      const std::string bi = i >= 1 ? w[i - 1] + " " + w[i] : "";
      const std::string tri = i >= 2 ? w[i - 2] + " " + bi : "";
      if (i >= 2 && Has(tri))
        total += P(tri);
      else if (i >= 1 && Has(bi))
        total += P(bi) + (i >= 2 ? B(w[i - 2] + " " + w[i - 1]) : 0);
      else if (Has(uni))
        total += P(uni) + (i >= 1 ? B(w[i - 1]) : 0);
      else
        total += -10;
    }
    return logdomain ? total : total / static_cast<double>(w.size());
  }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  bool Has(const std::string& g) const { return grams_.count(g) > 0; }
  double P(const std::string& g) const { return grams_.at(g).first; }
  double B(const std::string& g) const { return Has(g) ? grams_.at(g).second : 0; }
  std::map<std::string, std::pair<double, double>> grams_;
};

RunResult Import(const TempDir& dir, const std::string& arpa) {
  return RunProgram(kBin + "/lm-import",
                    {"lm-import", arpa, dir.file("out.index"), dir.file("out.lm")});
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::istringstream in(text);
  for (double d; in >> d;) numbers.push_back(d);
  return numbers;
}

TEST(LmPrograms, ImportedModelScoresEveryBackOffCase) {
  TempDir dir;
  const std::string arpa = dir.write("model.arpa", kArpa);
  const RunResult imported = Import(dir, arpa);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "lm-import: 6 unigrams, 5 bigrams, 2 trigrams\n");

  // Each text with its sum worked out by hand from the model above.
  const struct {
    const char* text;
    double sum;
  } cases[] = {
      {"the", -0.8},                          // a known word
      {"xyz", -10},                           // an unknown word
      {"xyz qqq", -20},
      {"the dog", -0.8 - 0.3},                // a bigram
      {"THE  Dog", -0.8 - 0.3},               // any case, any white space
      {"dog the", -1.2 - 0.8 - 0.4},          // unigram plus the weight of dog
      {"cat dog", -2.0 - 1.2},                // cat has no weight
      {"xyz dog", -10 - 1.2},                 // nor has an unknown word
      {"the xyz", -0.8 - 10},
      {"<s> the dog", -1.0 - 0.4 - 0.2},      // a trigram
      {"<s> the cat", -1.0 - 0.4 - 0.9 - 0.1},  // bigram plus the weight of "<s> the"
      {"dog barks </s>", -1.2 - 0.6 - 0.7},   // "dog barks" has no weight
      {"cat the dog", -2.0 - 0.8 - 0.3},      // "cat the" is not a bigram
      {"dog barks the", -1.2 - 0.6 - 0.8 - 0.2},  // unigram plus the weight of barks
      {"the cat dog", -0.8 - 0.9 - 1.2},      // cat has no weight
      {"the dog barks dog", -0.8 - 0.3 - 0.1 - 1.2 - 0.2},
      {"dog barks xyz", -1.2 - 0.6 - 10},
  };
  const ReferenceModel reference(kArpa);
  std::string input;
  for (const auto& c : cases) input += std::string(c.text) + "\n";
  for (const bool logdomain : {false, true}) {
    std::vector<std::string> args{"lm-score"};
    if (logdomain) args.push_back("--logdomain");
    args.insert(args.end(), {dir.file("out.index"), dir.file("out.lm")});
    const RunResult scored = RunProgram(kBin + "/lm-score", args, "", input);
    ASSERT_EQ(scored.status, 0) << scored.err;
    const std::vector<double> scores = Numbers(scored.out);
    ASSERT_EQ(scores.size(), std::size(cases)) << scored.out;
    for (std::size_t i = 0; i < scores.size(); ++i) {
      std::istringstream words(cases[i].text);
      double n = 0;
      for (std::string w; words >> w;) ++n;
      const double expected = logdomain ? cases[i].sum : cases[i].sum / n;
      EXPECT_NEAR(reference.Score(cases[i].text, logdomain), expected, 1e-9) << cases[i].text;
      EXPECT_NEAR(scores[i], expected, 5e-6) << cases[i].text << " " << logdomain;
    }
    EXPECT_TRUE(std::regex_match(scored.err, std::regex(" LM Type count: 6\n17 lines, 41 words, [0-9]+ words/s\n")))
        << scored.err;
  }
}

TEST(LmPrograms, ScoresArePrintedOnePerLine) {
  TempDir dir;
  ASSERT_EQ(Import(dir, dir.write("model.arpa", kArpa)).status, 0);
  const std::string text = dir.write("text.txt", "the\nxyz qqq\n\nthe dog\n");
  const RunResult scored =
      RunProgram(kBin + "/lm-score", {"lm-score", dir.file("out.index"), dir.file("out.lm"), text});
  EXPECT_EQ(scored.status, 0);
  // An empty line has no words and scores as an unknown word.
  EXPECT_EQ(scored.out, "-0.800000\n-10.000000\n-10.000000\n-0.550000\n");
  EXPECT_TRUE(std::regex_match(scored.err, std::regex(" LM Type count: 6\n4 lines, 5 words, [0-9]+ words/s\n")))
      << scored.err;

  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } refused[] = {
      {{"lm-score"}, 2, "usage: lm-score [--logdomain] INDEX MODEL [TEXT]\n"},
      {{"lm-score", "--log", dir.file("out.index"), dir.file("out.lm")}, 2,
       "usage: lm-score [--logdomain] INDEX MODEL [TEXT]\n"},
      {{"lm-score", dir.file("none.index"), dir.file("out.lm")}, 1,
       "Cannot open LM Index file " + dir.file("none.index") + "\n"},
      {{"lm-score", dir.file("out.index"), dir.file("none.lm")}, 1,
       " LM Type count: 6\nCannot open LM file " + dir.file("none.lm") + "\n"},
      {{"lm-score", dir.file("out.index"), dir.file("out.lm"), dir.file("none.txt")}, 1,
       " LM Type count: 6\nlm-score: cannot open " + dir.file("none.txt") + "\n"},
  };
  for (const auto& r : refused) {
    const RunResult run = RunProgram(kBin + "/lm-score", r.args);
    EXPECT_EQ(run.status, r.status) << r.args.size();
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
  }
}

// The converted files, worked out by hand: unigrams, then bigrams by first
// word, then trigrams by middle word, each block in byte order; "the" and
// "The" are one word in upper case, and the more probable line stays.
TEST(LmPrograms, ImportLaysOutBlocksAndMergesCaseVariants) {
  TempDir dir;
  const std::string arpa = dir.write("model.arpa",
                                     "\\data\\\n"
                                     "ngram 1=4\n"
                                     "ngram 2=3\n"
                                     "ngram 3=1\n"
                                     "\n"
                                     "\\1-grams:\n"
                                     "-1.5\tthe\t-0.5\n"
                                     "-2\tDog\t-0.25\n"
                                     "-1\tThe\t-0.75\n"
                                     "-3\tcat\n"
                                     "\n"
                                     "\\2-grams:\n"
                                     "-0.5 the dog -0.1\n"
                                     "-0.7 the cat\n"
                                     "-0.2 dog the\n"
                                     "\n"
                                     "\\3-grams:\n"
                                     "-0.3\tthe dog the\n"
                                     "\\end\\\n");
  const RunResult imported = Import(dir, arpa);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, arpa + ":9: \"THE\" equals the n-gram of line 7 in upper case; merged, keeping line 9\n" +
                              arpa + ": 1 n-gram merged into another equal in upper case\n"
                              "lm-import: 3 unigrams, 3 bigrams, 1 trigrams\n");
  EXPECT_EQ(ReadFile(dir.file("out.lm")),
            "-3\tCAT\n"                 // 0
            "-2\tDOG\t-0.25\n"          // 7
            "-1\tTHE\t-0.75\n"          // 20
            "-0.2\tDOG THE\n"           // 33
            "-0.7\tTHE CAT\n"           // 46
            "-0.5\tTHE DOG\t-0.1\n"     // 59
            "-0.3\tTHE DOG THE\n");     // 77
  EXPECT_EQ(ReadFile(dir.file("out.index")), "CAT\t0\nDOG\t7 33 77\nTHE\t20 46\n");
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
    ++files;
  EXPECT_EQ(files, 3u);  // nothing left beside the outputs

  const RunResult scored = RunProgram(kBin + "/lm-score",
                                      {"lm-score", "--logdomain", dir.file("out.index"), dir.file("out.lm")},
                                      "", "the dog the\nThe cat\n");
  EXPECT_EQ(scored.out, "-1.800000\n-1.700000\n");
}

TEST(LmPrograms, MalformedModelsAreRefusedWithTheirLine) {
  const std::string kHead = "\\data\\\nngram 1=1\n\n\\1-grams:\n";  // lines 1-4
  const struct {
    std::string arpa;
    std::string error;  // after "lm-import: FILE:"
  } cases[] = {
      {"hello\n", " no \\data\\ section"},
      {"", " no \\data\\ section"},
      {kHead + "-1 a\n-0.5", "6: the model is cut off in the middle of this line"},
      {kHead + "-1 a\n-2\n\\end\\\n", "6: expected a probability, 1 word and an optional back-off weight, found \"-2\""},
      {kHead + "x a\n\\end\\\n", "5: expected a probability, 1 word and an optional back-off weight, found \"x a\""},
      {kHead + "-1 a b c\n\\end\\\n", "5: expected a probability, 1 word and an optional back-off weight, found \"-1 a b c\""},
      {kHead + "-1 a\n", "5: the model ends before \\end\\"},
      {kHead + "-1 a\n-1 b\n\\end\\\n", "7: the \\1-grams: section holds 2 n-grams where \\data\\ announced 1 (section from line 4)"},
      {"\\data\\\nngram 1=1\nngram 4=1\n", "3: n-grams of 4 words: only models of up to three words can be imported"},
      {"\\data\\\nngram one\n", "2: expected \"ngram N=COUNT\" in \\data\\, found \"ngram one\""},
      {"\\data\\\nngram 1=1\nngram 2=1\n\\1-grams:\n-1 a\n\\2-grams:\n-1 a b\n\\end\\\n", "7: \"B\" has no unigram"},
      {"\\data\\\nngram 1=1\nngram 2=1\n\\1-grams:\n-1 a\n\\end\\\n", "6: no \\2-grams: section, announced in \\data\\"},
      // Found by fuzzing: a line that starts with a NUL byte was read as an
      // empty text and its end looked for before its first character.
      {kHead + std::string("\0\0\n", 3) + "-1 a\n\\end\\\n", "5: the line holds a NUL byte"},
      {kHead + std::string("-1 a\0b\n", 7) + "\\end\\\n", "5: the line holds a NUL byte"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string arpa = dir.write("model.arpa", c.arpa);
    dir.write("out.lm", "old model\n");
    const RunResult run = Import(dir, arpa);
    EXPECT_EQ(run.status, 1) << c.arpa;
    EXPECT_EQ(run.err, "lm-import: " + arpa + ":" + c.error + "\n");
    // The outputs are as they were: no index, the old model, nothing beside.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.index")));
    EXPECT_EQ(ReadFile(dir.file("out.lm")), "old model\n");
    std::size_t files = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
      ++files;
    EXPECT_EQ(files, 2u) << c.arpa;
  }
  TempDir dir;
  const RunResult missing = Import(dir, dir.file("none.arpa"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "lm-import: cannot open " + dir.file("none.arpa") + "\n");
  const RunResult usage = RunProgram(kBin + "/lm-import", {"lm-import", "a"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "usage: lm-import MODEL.arpa[.gz] OUT.index OUT.lm\n");
}

}  // namespace
