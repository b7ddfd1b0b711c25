// tests/transfer/engine/TranslationResultsTest.cpp
// Translation entry points on a small grammar without features: complete
// translations, partial translation with its chunks, chunk lines, n-best
// lists, the parse listing, and the files written by translatefile and
// translatefile_nbest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/support/ProcessorClock.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

const std::string kData = std::string(REFINE_TEST_SRC) + "/data/";

// Expected trace for the complete parse of "the dog sleeps": each node is written as category and
// rule number, as in the rule headers, with the target word quoted at each leaf.
const std::string kDogSleepsTree =
    "((S,1 (NP,1 (DET,1 'el') (N,1 'perro') ) (VP,1 (V,1 'duerme') ) ) )";
// Chunk trees that the partial-translation tests expect for "the dog" and "the cat", each wrapped
// as a whole tree in doubled parentheses.
const std::string kTheDogTree = "((NP,1 (DET,1 'el') (N,1 'perro') ) )";
const std::string kTheCatTree = "((NP,1 (DET,1 'el') (N,2 'gato') ) )";
// Tree for the S chunk over "the cat sees", which the first n-best reading uses in place of
// separate chunks.
const std::string kCatSeesTree = "((S,1 (NP,1 (DET,1 'el') (N,2 'gato') ) (VP,1 (V,2 've') ) ) )";

class TranslationResults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading prints to std::cout, so it is captured to keep test output quiet. The counts 5 and
    // 12 are what loadRuleFile returns for these data files, so a changed data file stops every
    // test here before it runs.
    StreamCapture out(std::cout);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-grammar.trf"), 5);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-lexicon.trf"), 12);
  }

  // Runs `f` with both standard streams captured.
  template <typename F>
  void Captured(F f) {
    // Both captures end when this call returns, and out and err are overwritten each time, so a
    // check after Captured sees only that call's output.
    StreamCapture o(std::cout);
    StreamCapture r(std::cerr);
    f();
    out = o.text();
    err = r.text();
  }

  // Shared by every step of a test, so settings such as lengthlimit or showtrace stay set for the
  // later steps.
  TransferEngine e;
  std::string out;
  std::string err;
};

TEST_F(TranslationResults, TranslateGivesCompleteTranslationsOnly) {
  // The vectors start non-empty so the checks show that translate replaces their contents rather
  // than appending to them.
  std::vector<std::string> translations{"stale"};
  std::vector<std::string> traces{"stale"};
  int n = 0;
  Captured([&] { n = e.translate("the dog sleeps", translations, traces); });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(translations, std::vector<std::string>{"el perro duerme"});
  EXPECT_EQ(traces, std::vector<std::string>{kDogSleepsTree});
  EXPECT_EQ(err, "");

  // No complete parse: no partial translation either; the caller asks for
  // one itself.
  Captured([&] { n = e.translate("the dog with the cat", translations, traces); });
  // With no complete parse, translate returns 0, empties both vectors and reports on std::cerr.
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(translations.empty());
  EXPECT_TRUE(traces.empty());
  EXPECT_EQ(err, "No parse found.\n");

  // A complete parse whose noun has no entry for the target category.
  Captured([&] { n = e.translate("the fish sleeps", translations, traces); });
  // This sentence does parse, but it yields no translation. It differs from the no-parse case in
  // that nothing is printed on either stream.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
}

TEST_F(TranslationResults, BestPartialCoversEveryWordOnce) {
  struct Case {
    const char* sentence;
    unsigned lengthlimit;
    std::set<std::string> allowed;
    const char* expected;
  };
  // A lengthlimit of 1 refuses the two-word "ice cream" compound, while 0 accepts it here. An
  // empty allowed set admits chunks of any category, and {"NP"} admits only NP chunks.
  const Case cases[] = {
      // Longest chunks first, a word between them translated alone.
      {"the dog with the cat", 0, {}, "el perro con el gato "},
      {"with ice cream", 0, {}, "con helado "},
      // "ice" and "hot" only start compounds, which are too long here or do
      // not translate: the word is copied, not lost.
      {"with ice cream", 1, {}, "con ice cream "},
      {"with hot dog", 0, {}, "con hot perro "},
      // Prepositions are not allowed as chunks: the word is copied.
      {"the dog with the cat", 0, {"NP"}, "el perro with el gato "},
      // The complete parse does not transfer; its pieces do.
      {"the fish sleeps", 0, {}, "el pez duerme "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    // Both settings are assigned for every case because the fixture engine is shared, so one
    // case's values would otherwise carry into the next.
    e.lengthlimit = c.lengthlimit;
    e.allowedpartials = c.allowed;
    std::string result;
    Captured([&] {
      e.parse(c.sentence);
      result = e.bestpartial();
    });
    EXPECT_EQ(result, c.expected);
    // bestpartial writes one count line on std::cerr each time, even when every count is zero.
    EXPECT_EQ(err, "LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0\n");
    // bestpartial is expected to leave findalltrans false after it runs.
    EXPECT_FALSE(e.findalltrans);
  }
}

TEST_F(TranslationResults, BestPartialAppendsTheChunkTraces) {
  // The sentence is parsed once, and bestpartial then runs twice on the same chart. showtrace 2
  // appends each chunk's whole tree in angle brackets, and showtrace 1 appends only each chunk's
  // root label.
  e.includesource = true;
  std::string result;
  Captured([&] { e.parse("the dog with the cat"); });
  e.showtrace = 2;
  Captured([&] { result = e.bestpartial(); });
  EXPECT_EQ(result, "el perro con el gato \ntree: <" + kTheDogTree + "> <(P,1 'con')> <" +
                        kTheCatTree + "> ");
  e.showtrace = 1;
  Captured([&] { result = e.bestpartial(); });
  EXPECT_EQ(result, "el perro con el gato \ntree: <NP,1> <P,1> <NP,1> ");
}

TEST_F(TranslationResults, ChunkLines) {
  // The vector starts with "kept" to show that partialtransfer appends. Each line reads "first
  // last \"text\"" with 0-based inclusive word positions: "the black cat" covers words 3 to 5. The
  // returned 3 is checked apart from the two lines added.
  std::vector<std::string> chunks{"kept"};
  int n = 0;
  Captured([&] {
    e.parse("the dog with the black cat");
    n = e.partialtransfer("NP", chunks);
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(chunks,
            (std::vector<std::string>{"kept", "3 5 \"el gato negro\"", "0 1 \"el perro\""}));

  chunks.clear();
  Captured([&] {
    e.parse("the dog with the cat");
    // partialtransferFull lists every chunk with a trailing score. Here the single words get 0.7
    // and the two-word NPs get 0.6, and the returned 7 matches the seven lines.
    n = e.partialtransferFull(chunks);
  });
  EXPECT_EQ(n, 7);
  EXPECT_EQ(chunks, (std::vector<std::string>{
                        "0 0 \"el\" 0.7", "1 1 \"perro\" 0.7", "2 2 \"con\" 0.7", "3 3 \"el\" 0.7",
                        "4 4 \"gato\" 0.7", "0 1 \"el perro\" 0.6", "3 4 \"el gato\" 0.6"}));
}

TEST_F(TranslationResults, NBestPartialListsEachCombinedTextOnce) {
  std::vector<std::string> nbest;
  std::vector<std::string> info;
  Captured([&] {
    e.parse("the cat sees with the dog");
    // -1 asks for every reading. The two texts differ in how "sees" is taken: inside the S chunk
    // in one, as the noun "sedes" in the other. info holds each reading's chunk trees separated by
    // " # ".
    e.nbestpartial(-1, nbest, info);
  });
  EXPECT_EQ(nbest,
            (std::vector<std::string>{"el gato ve con el perro ", "el gato sedes con el perro "}));
  EXPECT_EQ(info, (std::vector<std::string>{
                      kCatSeesTree + " # (P,1 'con') # " + kTheDogTree + " # ",
                      kTheCatTree + " # (N,5 'sedes') # (P,1 'con') # " + kTheDogTree + " # "}));
  std::string chunkLines;
  // nbestpartial prints one "chunks i" line for each i from 0 to 9 before it announces the list.
  for (int i = 0; i <= 9; ++i) chunkLines += "chunks " + std::to_string(i) + "\n";
  EXPECT_EQ(out, chunkLines + "Now producing n-best list\n");

  // A limit of 1 keeps only the first reading, and the call also works without an info vector.
  Captured([&] { e.nbestpartial(1, nbest); });
  EXPECT_EQ(nbest, std::vector<std::string>{"el gato ve con el perro "});
}

// Where no chunk translates at all, the n-best walk copies the source word
// instead of reading an empty chunk list.
TEST_F(TranslationResults, NBestPartialCopiesWordsWithoutChunks) {
  std::vector<std::string> nbest;
  Captured([&] {
    e.parse("with hot dog");
    e.nbestpartial(-1, nbest);
  });
  EXPECT_EQ(nbest, std::vector<std::string>{"con hot perro "});
}

TEST_F(TranslationResults, ShowParsesListsEveryTree) {
  int n = 0;
  Captured([&] {
    // showParses returns the number of complete trees. It prints each node as "category ~ rule
    // (n)", adds "- word" for leaves, and indents three spaces per level.
    e.parse("the dog sees the cat");
    n = e.showParses();
  });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out,
            "\nParse# 0\n"
            "S ~ S,1 (1)\n"
            "   NP ~ NP,1 (1)\n"
            "      DET - the ~ DET,1 (1)\n"
            "      N - dog ~ N,1 (1)\n"
            "   VP ~ VP,2 (1)\n"
            "      V - sees ~ V,2 (2)\n"
            "      NP ~ NP,1 (1)\n"
            "         DET - the ~ DET,1 (1)\n"
            "         N - cat ~ N,2 (1)\n");
  Captured([&] {
    e.parse("the dog with the cat");
    n = e.showParses();
  });
  // Without a complete parse nothing is printed and the count is 0.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(out, "");
}

// A and B are built from each other over one word: the tree that would
// repeat them without end is cut and not shown.
TEST(ShowParses, ATreeWithAConstituentBelowItselfIsNotShown) {
  // This test does not use the fixture: it loads a grammar whose A and B rules derive each other.
  TransferEngine e;
  StreamCapture out(std::cout);
  StreamCapture err(std::cerr);
  e.loadRuleFile(kData + "partial-cycle.trf");
  // Output from loading is recorded so the check below compares only what showParses prints.
  const std::string loaded = out.text();
  e.parse("w");
  EXPECT_EQ(e.showParses(), 1);
  EXPECT_EQ(out.text().substr(loaded.size()),
            "\nParse# 0\n"
            "S ~ S,1 (1)\n"
            "   A ~ A,1 (1)\n"
            "      B ~ B,2 (1)\n"
            "         W - w ~ W,1 (1)\n");
}

// --- Files ---

std::string LongLine() {
  std::string line;
  // 1100 repetitions of "with " make a 5,500-byte line. The expected output has 1100 "con ", so
  // the whole line must be read and translated.
  for (int i = 0; i < 1100; ++i) line += "with ";
  return line;  // 5,500 bytes
}

TEST_F(TranslationResults, TranslateFileWritesOneLinePerSentence) {
  TempDir dir;
  // The comment line starting with ';', the empty line and the line of blanks and a tab are
  // skipped, so only four sentences are counted. Trailing blanks on a sentence do not change its
  // translation.
  const std::string input = dir.write(
      "in.txt", "; a comment\nthe dog sleeps\n\n  \t\nthe dog with the cat   \nthe fish sleeps\n" +
                    LongLine() + "\n");
  std::vector<std::string> translations;
  int n = 0;
  // minimaldebug is set before the run and checked as false afterwards. translimit and lexlimit
  // are also checked at 1 and 125 after the run.
  e.minimaldebug = true;
  Captured([&] { n = e.translatefile(input, translations); });
  EXPECT_EQ(n, 4);
  std::string con;
  for (int i = 0; i < 1100; ++i) con += "con ";
  // The complete translation has no trailing blank, while the partial translations end with one.
  EXPECT_EQ(ReadFile(input + ".out"),
            "el perro duerme\nel perro con el gato \nel pez duerme \n" + con + "\n");
  EXPECT_EQ(out,
            "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: \n"
            "NO COMPLETE TRANSFER FOUND.  Doing partial translation\n"
            "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: \n");
  const std::string counts = "LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0\n";
  // Each sentence gets a "k: " prefix on std::cerr. The count line follows only the sentences that
  // fell back to partial translation, and the run ends with a TOT summary.
  EXPECT_EQ(err, "1: 2: " + counts + "3: " + counts + "4: " + counts +
                     "\nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\n");
  EXPECT_FALSE(e.minimaldebug);
  EXPECT_EQ(e.translimit, 1u);
  EXPECT_EQ(e.lexlimit, 125u);
}

TEST_F(TranslationResults, TranslateFileWithSourceAndTrees) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "the dog sleeps\nthe dog with the cat\n");
  // includesource with showtrace 3 writes an .out.debug file with sl, tl and tree lines per
  // sentence. In those trees each leaf rule carries ":k", the 1-based position of its source word.
  e.includesource = true;
  e.showtrace = 3;
  std::vector<std::string> translations;
  Captured([&] { EXPECT_EQ(e.translatefile(input, translations), 2); });
  EXPECT_EQ(ReadFile(input + ".out.debug"),
            "0:\nsl: the dog sleeps\ntl: el perro duerme\n"
            "tree: <((S,1 (NP,1 (DET,1:1 'el') (N,1:2 'perro') ) (VP,1 (V,1:3 'duerme') ) ) )>\n"
            "\n"
            "1:\nsl: the dog with the cat\ntl: el perro con el gato \n"
            "tree: <((NP,1 (DET,1:1 'el') (N,1:2 'perro') ) )> <(P,1:3 'con')> "
            "<((NP,1 (DET,1:4 'el') (N,2:5 'gato') ) )> \n\n");
  EXPECT_EQ(out,
            "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: \n"
            "el perro con el gato \n"
            "tree: <((NP,1 (DET,1:1 'el') (N,1:2 'perro') ) )> <(P,1:3 'con')> "
            "<((NP,1 (DET,1:4 'el') (N,2:5 'gato') ) )> \n");
  const std::string counts = "LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0\n";
  // With these settings std::cerr also gets a "Translating" line per sentence and a closing
  // UNKNOWNS line.
  EXPECT_EQ(err,
            "1: \nTranslating \"the dog sleeps\".\n2: \nTranslating \"the dog with the cat\".\n" +
                counts + "\nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\nUNKNOWNS\n");
}

TEST_F(TranslationResults, TranslateFileSgml) {
  TempDir dir;
  const std::string input =
      dir.write("in.txt", "the dog sleeps\nthe dog with the cat\nthe fish sleeps\n");
  // sgmloutput writes an .sgm file whose segments are numbered from 1. srclangname fills the
  // srclang attribute, and each segment text starts with a blank.
  e.sgmloutput = true;
  e.srclangname = "English";
  std::vector<std::string> translations;
  Captured([&] { EXPECT_EQ(e.translatefile(input, translations), 3); });
  EXPECT_EQ(ReadFile(input + ".sgm"),
            "<tstset setid=\"setid\" srclang=\"English\" trglang=\"tgtlang\">\n"
            "<DOC docid=\"document\" sysid=\"DAVU\">\n"
            "<seg id=1> el perro duerme</seg>\n"
            "<seg id=2> el perro con el gato  </seg>\n"
            "<seg id=3> el pez duerme </seg>\n"
            "</doc>\n</tstset>\n");
}

// Neither a missing input nor an output in a missing directory changes the existing output file.
// Both return 0 with one "Unable to open" line.
TEST_F(TranslationResults, TranslateFileThatCannotBeOpenedChangesNothing) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "the dog sleeps\n");
  const std::string output = dir.write("out.txt", "earlier\n");
  std::vector<std::string> translations;
  int n = -1;
  Captured([&] { n = e.translatefile(dir.file("missing.txt"), output, translations); });
  EXPECT_EQ(n, 0);
  EXPECT_EQ(err, "Unable to open " + dir.file("missing.txt") + ".\n");
  EXPECT_EQ(ReadFile(output), "earlier\n");

  const std::string nowhere = dir.file("no/such/dir/out.txt");
  Captured([&] { n = e.translatefile(input, nowhere, translations); });
  EXPECT_EQ(n, 0);
  EXPECT_EQ(err, "Unable to open " + nowhere + ".\n");

  // A complete run replaces the file, leaving nothing else beside it.
  Captured([&] { n = e.translatefile(input, output, translations); });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(ReadFile(output), "el perro duerme\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);
}

// A link to the output stays a link to the replaced file; a device is
// written directly.
TEST_F(TranslationResults, TranslateFileKeepsLinksAndWritesDevices) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "the dog sleeps\n");
  const std::string real = dir.write("real.out", "earlier\n");
  // Writing through the link keeps link.out a symlink and puts the translation into the file it
  // points to. Writing to /dev/null succeeds and returns 1.
  std::filesystem::create_symlink(real, dir.file("link.out"));
  std::vector<std::string> translations;
  Captured([&] { EXPECT_EQ(e.translatefile(input, dir.file("link.out"), translations), 1); });
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.out")));
  EXPECT_EQ(ReadFile(real), "el perro duerme\n");
  Captured([&] { EXPECT_EQ(e.translatefile(input, "/dev/null", translations), 1); });
  EXPECT_EQ(err, "1: \nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\n");
}

std::string Gunzip(const std::string& path) {
  // The path is passed to sh as $0 and used inside double quotes, so the shell does not parse its
  // characters.
  return testsupport::RunProgram("/bin/sh", {"sh", "-c", "gzip -dc \"$0\"", path}).out;
}

TEST_F(TranslationResults, NBestFileNeverPassesTheNameThroughAShell) {
  TempDir dir;
  const std::string input = dir.write(
      "in.txt", "the dog sees the cat\nthe fish sleeps\n; skipped\nthe cat sees with the dog\n");
  // The name contains ';' and a $(...) substitution. The checks show the output lands under the
  // literal name plus ".gz" and that no "pwned" file appears in the directory or the working
  // directory.
  const std::string target = dir.file("o; touch pwned $(touch pwned2) x");
  Captured([&] { e.translatefile_nbest(input, 5, target); });
  EXPECT_EQ(Gunzip(target + ".gz"),
            "0:\tel perro ve el gato\n1:\tel perro mira el gato\n"
            "0:\tel pez duerme \n"
            "0:\tel gato ve con el perro \n1:\tel gato sedes con el perro \n");
  // The .ntrace.gz file has entries only for the sentences translated in parts: "the dog sees the
  // cat" parses completely and has none.
  EXPECT_EQ(Gunzip(input + ".ntrace.gz"),
            "0:\t(DET,1 'el') # (N,4 'pez') # (V,1 'duerme') # \n"
            "0:\t" +
                kCatSeesTree + " # (P,1 'con') # " + kTheDogTree +
                " # \n"
                "1:\t" +
                kTheCatTree + " # (N,5 'sedes') # (P,1 'con') # " + kTheDogTree + " # \n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned2")));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_EQ(err, "");
  // The skipped ';' line is not counted, so the fourth input line is reported as sentence 3.
  EXPECT_NE(out.find("1: Producing 5 translations for the dog sees the cat\n"), std::string::npos);
  EXPECT_NE(out.find("3: Producing 5 translations for the cat sees with the dog\n"),
            std::string::npos);
}

TEST_F(TranslationResults, NBestFileReportsAFailedCompressor) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "the dog sleeps\n");
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  // With PATH pointing at the empty temporary directory no gzip can be found. PATH is restored
  // before any check, so a failed check does not leave it changed.
  setenv("PATH", dir.path().c_str(), 1);  // no gzip here
  Captured([&] { e.translatefile_nbest(input, 1, dir.file("out")); });
  setenv("PATH", saved.c_str(), 1);
  // Both compressed outputs are reported as unwritable, and no partial out.gz remains.
  EXPECT_EQ(err, "Unable to write " + dir.file("out.gz") + ".\nUnable to write " + input +
                     ".ntrace.gz.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gz")));

  Captured([&] { e.translatefile_nbest(dir.file("missing"), 1, dir.file("out")); });
  // An unreadable input stops the run before any compressed file is created.
  EXPECT_EQ(err, "Unable to open " + dir.file("missing") + ".\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gz")));
}

// A processor clock that cannot be read costs the timing, not the process.
TEST_F(TranslationResults, TimingWithoutAClock) {
  // Each case swaps in a ClockReader. message is what an interactive "trans" writes on std::cerr,
  // and fileReport is what translatefile writes there.
  struct Clock {
    ClockReader reader;
    const char* message;
    const char* fileReport;  // what translatefile writes on the error stream
  };
  // readings is static so the capture-free lambda can count its calls. It is reset before each
  // step so that step's first reading returns 0.
  static int readings = 0;
  const Clock clocks[] = {
      {[]() { return static_cast<std::clock_t>(-1); }, "Sorry, no clock\n",
       "Sorry, no clock\n1: \nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\n"},
      // Readable at the start, not at the end.
      {[]() { return static_cast<std::clock_t>(readings++ == 0 ? 0 : -1); },
       "Sorry, clock overflow \n",
       "1: Sorry, clock overflow \n\nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\n"},
  };
  TempDir dir;
  const std::string input = dir.write("in.txt", "the dog sleeps\n");
  // The real reader is saved and put back after the loop. In both cases the translation itself is
  // still produced, as the checks on out and on the .out file show.
  const ClockReader real = processorClock();
  for (const Clock& c : clocks) {
    SCOPED_TRACE(c.message);
    processorClock() = c.reader;
    readings = 0;
    Captured([&] { e.processCommand("timer on"); });
    readings = 0;
    Captured([&] { e.processCommand("trans the dog sleeps"); });
    EXPECT_EQ(out, "0: el perro duerme\n");
    EXPECT_EQ(err, c.message);
    readings = 0;
    std::vector<std::string> translations;
    Captured([&] { EXPECT_EQ(e.translatefile(input, translations), 1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, c.fileReport);
    EXPECT_EQ(ReadFile(input + ".out"), "el perro duerme\n");
  }
  processorClock() = real;
}

}  // namespace
