// tests/transfer/lattice/LatticeTest.cpp
// Lattice production and decoding on the small grammar without features
// (the dog sleeps: el perro duerme) and the hand-written trigram model.
#include <gtest/gtest.h>

#include <ctime>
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
using testsupport::RunProgram;
using testsupport::TempDir;

// Directory of the grammar, lexicon and model files, built from the REFINE_TEST_SRC compile
// definition.
const std::string kData = std::string(REFINE_TEST_SRC) + "/data/";

// The comment line and the empty line are skipped. The two sentences are numbered 0 and 1, and the
// number after each colon in the error stream's trace matches the word count of its sentence.
const std::string kInput = "; comment\n\nthe dog sleeps\nthe cat\n";
// Each arc reads: first word, last word, target text, score, source text. Without a language model
// every score is 1.
const std::string kDogSleepsBlock =
    "(\n"
    "(0 0 \"el\" 1 \"the\")\n"
    "(1 1 \"perro\" 1 \"dog\")\n"
    "(2 2 \"duerme\" 1 \"sleeps\")\n"
    "(0 1 \"el perro\" 1 \"the dog\")\n"
    "(0 2 \"el perro duerme\" 1 \"the dog sleeps\")\n"
    ")\n";
const std::string kTheCatBlock =
    "(\n"
    "(0 0 \"el\" 1 \"the\")\n"
    "(1 1 \"gato\" 1 \"cat\")\n"
    "(0 1 \"el gato\" 1 \"the cat\")\n"
    ")\n";

// The same five grammar rules and twelve lexicon entries are loaded before each test; loadRuleFile
// returns the count it loaded.
class Lattices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Load messages on standard output are captured so they stay out of the test log. A failed
    // ASSERT here ends the test before its body runs.
    StreamCapture o(std::cout);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-grammar.trf"), 5);
    ASSERT_EQ(e.loadRuleFile(kData + "partial-lexicon.trf"), 12);
  }
  // Only tests that call this score with the model; the others run with uselm left off.
  void LoadModel() {
    StreamCapture o(std::cout);
    e.loadLM(kData + "lm-tiny.idx", kData + "lm-tiny.txt");
    e.uselm = true;
  }
  // Runs f with both streams captured and replaces out and err with what it wrote, so each check
  // of err sees only the latest call.
  template <typename F>
  void Captured(F f) {
    StreamCapture o(std::cout);
    StreamCapture r(std::cerr);
    f();
    out = o.text();
    err = r.text();
  }

  // One engine serves the whole test, so settings that one call leaves behind are still in place
  // for the next call.
  TransferEngine e;
  TempDir dir;
  std::string out, err;
};

// A last argument of -1 processes every sentence; 1 selects the second, counting from zero.
TEST_F(Lattices, SmtLatticeHasOneBlockPerSentence) {
  const std::string in = dir.write("in.txt", kInput);
  Captured([&] { e.produceSMTFileFull(in, dir.file("all.ltc"), -1); });
  EXPECT_EQ(ReadFile(dir.file("all.ltc")), kDogSleepsBlock + kTheCatBlock);
  EXPECT_EQ(err, "0:3 1:2 \n");
  // The run leaves the engine in sentence mode with these limits and with findalltrans on.
  EXPECT_EQ(e.transtype, TransferEngine::SENTENCE);
  EXPECT_EQ(e.lexlimit, 100000u);
  EXPECT_EQ(e.parselimit, 1024u);
  EXPECT_EQ(e.transferlimit, 128u);
  EXPECT_TRUE(e.findalltrans);

  // Only the second sentence.
  Captured([&] { e.produceSMTFileFull(in, dir.file("one.ltc"), 1); });
  EXPECT_EQ(ReadFile(dir.file("one.ltc")), kTheCatBlock);

  // Compressed: the same text under the name with ".gz".
  e.gzip = true;
  // With gzip on, the text goes to the name with ".gz" added, so it is read back through gzip -dc.
  Captured([&] { e.produceSMTFileFull(in, dir.file("z.ltc"), -1); });
  const auto unpacked = RunProgram("/bin/gzip", {"gzip", "-dc", dir.file("z.ltc.gz")});
  EXPECT_EQ(unpacked.status, 0);
  EXPECT_EQ(unpacked.out, kDogSleepsBlock + kTheCatBlock);
  // Turned off again so later outputs are plain files.
  e.gzip = false;

  // Comments and empty lines only: no blocks.
  const std::string none = dir.write("none.txt", ";\n\n");
  // The input exists but yields no sentence, so the output is created empty.
  Captured([&] { e.produceSMTFileFull(none, dir.file("none.ltc"), -1); });
  EXPECT_EQ(ReadFile(dir.file("none.ltc")), "");

  // A line longer than any line buffer is a sentence like the others, and
  // the lines after it are read.
  const std::string longer =
      dir.write("long.txt", "the cat" + std::string(3000, ' ') + "\nthe cat\n");
  // The 3000 trailing spaces make the first line longer than a line buffer; it must still give the
  // same block as the plain line after it.
  Captured([&] { e.produceSMTFileFull(longer, dir.file("long.ltc"), -1); });
  EXPECT_EQ(ReadFile(dir.file("long.ltc")), kTheCatBlock + kTheCatBlock);
}

// The semicolons would split a shell command line. The checks look for "pwned" both in the
// temporary directory and in the working directory.
TEST_F(Lattices, OutputNamesNeverPassThroughAShell) {
  const std::string in = dir.write("in.txt", "the cat\n");
  e.gzip = true;
  const std::string name = dir.file("a;touch pwned;b.ltc");
  Captured([&] { e.produceSMTFileFull(in, name, -1); });
  const auto unpacked = RunProgram("/bin/gzip", {"gzip", "-dc", name + ".gz"});
  EXPECT_EQ(unpacked.out, kTheCatBlock);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(Lattices, TimingWithoutAClockDoesNotEndTheRun) {
  const ClockReader real = processorClock();
  // The clock is replaced with one that returns (clock_t)-1, the value std::clock gives when no
  // clock is available. The real clock is put back right after the run.
  processorClock() = []() { return static_cast<std::clock_t>(-1); };
  e.tracktime = true;
  const std::string in = dir.write("in.txt", "the cat\n");
  Captured([&] { e.produceSMTFileFull(in, dir.file("t.ltc"), -1); });
  processorClock() = real;
  // The missing clock is reported once on the error stream, and the lattice is still written.
  EXPECT_EQ(err, "Sorry, no clock\n0:2 \n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadFile(dir.file("t.ltc")), kTheCatBlock);
}

TEST_F(Lattices, FilesThatCannotBeOpened) {
  const std::string in = dir.write("in.txt", kInput);
  Captured([&] { e.produceSMTFileFull(dir.file("missing"), dir.file("x.ltc"), -1); });
  // A missing input is reported without "for writing"; an output in a directory that does not
  // exist is reported with it.
  EXPECT_EQ(err, "Unable to open " + dir.file("missing") + ".\n");
  Captured([&] { e.produceSMTFileFull(in, dir.file("no/x.ltc"), -1); });
  EXPECT_EQ(err, "Unable to open " + dir.file("no/x.ltc") + " for writing.\n");
  // The entry settings stay.
  EXPECT_EQ(e.transtype, TransferEngine::LATTICE);
  EXPECT_EQ(e.lexlimit, 128u);
  EXPECT_FALSE(e.latticeout);

  Captured([&] { e.produceMEMTFileFull(in, dir.file("no/x.memt")); });
  EXPECT_EQ(err, "Unable to open " + dir.file("no/x.memt") + ".\n");
  // produceMEMTFileFull sets its own lexicon limit of 3 even when it cannot open its output.
  EXPECT_EQ(e.lexlimit, 3u);
  Captured([&] { e.decodeLattice(dir.file("missing"), dir.file("x.sgm")); });
  EXPECT_EQ(err, "Unable to open " + dir.file("missing") + ".\n");
}

TEST_F(Lattices, LanguageModelBeamsAreWrittenInSpanTextOrder) {
  LoadModel();
  // With a beam and a model, each arc gets a sixth, empty field and a model score in place of 1.
  // For example, "el perro duerme" scores (-1 - 0.5 - 0.1) / 3 = -0.533333.
  e.latticebeam = 3;
  const std::string in = dir.write("in.txt", "the dog sleeps\n");
  Captured([&] { e.produceSMTFileFull(in, dir.file("beam.ltc"), -1); });
  // Arc scores are the model's: el -1, el perro (-1 - 0.5) / 2, ...
  EXPECT_EQ(ReadFile(dir.file("beam.ltc")),
            "(\n"
            "(0 0 \"el\" -1 \"the\" \"\")\n"
            "(0 1 \"el perro\" -0.75 \"the dog\" \"\")\n"
            "(0 2 \"el perro duerme\" -0.533333 \"the dog sleeps\" \"\")\n"
            "(1 1 \"perro\" -2 \"dog\" \"\")\n"
            "(2 2 \"duerme\" -2 \"sleeps\" \"\")\n"
            ")\n");
  // The per-span beams are emptied once the file is written.
  EXPECT_TRUE(e.rangeBeams.empty());

  // Span texts in byte order: 10 10 before 2 2.
  const std::string twelve =
      dir.write("12.txt", "the dog the dog the dog the dog the dog the cat\n");
  Captured([&] { e.produceSMTFileFull(twelve, dir.file("12.ltc"), -1); });
  const std::string text = ReadFile(dir.file("12.ltc"));
  const auto ten = text.find("(10 10 \"el\"");
  const auto two = text.find("(2 2 \"el\"");
  ASSERT_NE(ten, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(ten, two);
}

TEST_F(Lattices, ChunkFiles) {
  // The second line holds only a space and a tab, so it has no words.
  const std::string in = dir.write("q.txt", "the \"big\" cat\n \t \nthe dog\n");
  Captured([&] { e.produceMEMTFileFull(in, dir.file("full.memt")); });
  // A quote in a source word gets a backslash; a line of separators gives
  // an empty block.
  EXPECT_EQ(ReadFile(dir.file("full.memt")),
            "(\n"
            "(0 0 \"el\" 0.7 \"the\")\n"
            "(1 1 \"\\\"big\\\"\" 0.7 \"\\\"big\\\"\")\n"
            "(2 2 \"gato\" 0.7 \"cat\")\n"
            ")\n"
            "( )\n"
            "(\n"
            "(0 0 \"el\" 0.7 \"the\")\n"
            "(1 1 \"perro\" 0.7 \"dog\")\n"
            "(0 1 \"el perro\" 0.6 \"the dog\")\n"
            ")\n");
  // The error trace lists every line by number, including the one without words.
  EXPECT_EQ(err, "0 1 2 \n");
  EXPECT_EQ(e.transtype, TransferEngine::LATTICE);
  EXPECT_EQ(e.lexlimit, 100000u);

  // Noun-phrase chunks, also right after a run that left lattice mode on.
  Captured([&] { e.produceMEMTFile(in, dir.file("np.memt"), "NP"); });
  EXPECT_EQ(ReadFile(dir.file("np.memt")),
            "( )\n"
            "( )\n"
            "(\n"
            "(0 1 \"el perro\" 0.5 \"the dog\")\n"
            ")\n");
  EXPECT_EQ(err,
            "\nTranslating \"the \"big\" cat\".\n"
            "\nTranslating \" \t \".\n"
            "\nTranslating \"the dog\".\n");
}

TEST_F(Lattices, DecodeChoosesTheBestCoveringSequence) {
  LoadModel();
  // Arcs by span text: 0 1 el (0), 0 2 el_gato (1), 1 2 perro (2). The
  // pair scores -0.75, the single arc as an unknown word -10.
  const std::string lattice = dir.write("l.ltc",
                                        "; comment\n"
                                        "(\n"
                                        "(0 0 \"el\" 1 \"the\")\n"
                                        "(1 1 \"perro\" 1 \"dog\")\n"
                                        "(0 1 \"el_gato\" 1 \"the dog\" \"((NP,1 x\")\n"
                                        "(0 0 \"x\" 5 \"LIT-the\")\n"
                                        "(0 x)\n"
                                        ")\n"
                                        "(\n"
                                        ")\n"
                                        "(\n"
                                        "(0 0 \"perro_negro\" 1 \"dog\")\n"
                                        ")\n");
  // Decoded text is written in upper case, and underscores in a target become spaces. An empty
  // block gives an empty line.
  Captured([&] { e.decodeLattice(lattice, dir.file("l.out")); });
  EXPECT_EQ(ReadFile(dir.file("l.out")), "EL PERRO \n\nPERRO NEGRO \n");
  // Each entry pairs a block number with the number of arcs on its chosen path; the empty block
  // has 0.
  EXPECT_EQ(out, "0:2\t1:0\t2:1\t");
  // The malformed arc is reported with its line number, counting from 1, and is then skipped.
  EXPECT_EQ(err, "decode: " + lattice + ", line 7: not a lattice arc, ignored\n\n");
  // A beam of 0 is the default.
  EXPECT_EQ(e.latticebeam, 0u);

  // With a beam of one only the best arc of a span and the best hypothesis
  // of a position survive; in SGML.
  e.latticebeam = 1;
  e.sgmloutput = true;
  // The SGML output wraps each block in a seg element, numbered from 1, inside fixed document
  // tags.
  Captured([&] { e.decodeLattice(lattice, dir.file("l.sgm")); });
  EXPECT_EQ(ReadFile(dir.file("l.sgm")),
            "<tstset setid=\"setid\" srclang=\"srclang\" trglang=\"tgtlang\">\n"
            "<DOC docid=\"document\" sysid=\"DAVU\">\n"
            "<seg id=1> EL PERRO </seg>\n"
            "<seg id=2> </seg>\n"
            "<seg id=3> PERRO NEGRO </seg>\n"
            "</doc>\n"
            "</tstset>\n");
}

// Each sentence is decoded from the arcs of its own block: arcs before the
// first block or between blocks, and the arcs of a block that is cut off by
// the next one or by the end of the file, do not reach any sentence.
TEST_F(Lattices, DecodeUsesOnlyTheArcsOfEachBlock) {
  LoadModel();
  const std::string lattice = dir.write("l.ltc",
                                        "(0 0 \"gato\" 1 \"cat\")\n"
                                        "(\n"
                                        "(0 0 \"el\" 1 \"the\")\n"
                                        "(1 1 \"perro\" 1 \"dog\")\n"
                                        "(\n"
                                        "(0 0 \"mira\" 1 \"looks\")\n"
                                        ")\n"
                                        "(1 1 \"perro\" 1 \"dog\")\n"
                                        "(\n"
                                        "(0 0 \"el\" 1 \"the\")\n"
                                        "(1 1 \"gato\" 1 \"cat\")\n"
                                        ")\n"
                                        "(\n"
                                        "(0 0 \"perro\" 1 \"dog\")\n");
  Captured([&] { e.decodeLattice(lattice, dir.file("l.out")); });
  EXPECT_EQ(ReadFile(dir.file("l.out")), "MIRA \nEL GATO \n");
  EXPECT_EQ(out, "0:1\t1:2\t");
  EXPECT_EQ(err, "decode: " + lattice + ", line 1: arc outside a sentence block, ignored\n"
                 "decode: " + lattice + ", line 2: sentence block not closed, its arcs dropped\n"
                 "decode: " + lattice + ", line 8: arc outside a sentence block, ignored\n"
                 "decode: " + lattice + ", line 13: sentence block not closed, its arcs dropped\n"
                 "\n");
  // The per-span beams are emptied after decoding as well.
  EXPECT_TRUE(e.rangeBeams.empty());
}

TEST_F(Lattices, ArcAndRuleScores) {
  // at() throws if a rule name is unknown, so a renamed rule fails the test here.
  e.rules[e.rulelookup.at("NP,1")]->score = 0.6f;
  e.rules[e.rulelookup.at("DET,1")]->score = 0.3f;
  // "(S,1" names no rule but counts.
  EXPECT_NEAR(e.getArcRuleScore("((S,1 (NP,1 (DET,1 'el') (N,9 'x') ) )"), 0.9 / 4, 1e-6);
  EXPECT_DOUBLE_EQ(e.getArcRuleScore("no rules"), 0.01);
  EXPECT_NEAR(e.getArcRuleScore("(NP,1"), 0.6, 1e-6);

  LoadModel();
  for (const char* tgt : {"el", "perro"}) {
    // Arcs are built by hand; scoreArcs selects them by index, with the indices joined by colons.
    e.LatticeArcs.push_back(std::make_unique<LatticeArc>());
    e.LatticeArcs.back()->tgt = tgt;
  }
  e.LatticeArcs[0]->rulescore = 0.5;
  e.LatticeArcs[1]->rulescore = 1.0;
  e.ruleWeight = 2;
  // (-0.75 + 10) / 10 + 2 * 0.75
  EXPECT_NEAR(e.scoreArcs("0:1"), 0.925 + 1.5, 1e-6);
  EXPECT_NEAR(e.scoreArcs("1"), 0.8 + 2.0, 1e-6);
  e.logdomain = true;
  // Cleared so that no score cached outside the log domain is reused.
  e.probCache.clear();
  // In the log domain the raw model sum is used, and the rule part is 2 * (0.5 + 1) = 3.0.
  EXPECT_NEAR(e.scoreArcs("0:1"), -1.5 + 3.0, 1e-6);
  // A number that names no arc is passed over.
  EXPECT_NEAR(e.scoreArcs("0:7"), -1 + 1.0, 1e-6);
}

TEST_F(Lattices, DecodersTranslateSourceFiles) {
  const std::string in = dir.write("in.txt", kInput + "the dog with the cat\n");
  // Without a model there would be nothing to decode.
  Captured([&] { e.decodeSMTFileFull(in, dir.file("x.out"), -1); });
  // Without a loaded model, decoding stops with this message.
  EXPECT_EQ(err, "smtfile: no language model is loaded (load one with uselm first)\n");

  LoadModel();
  Captured([&] { e.decodeSMTFileFull(in, dir.file("full.out"), -1); });
  // The third sentence has no complete parse: its pieces cover it.
  EXPECT_EQ(ReadFile(dir.file("full.out")), "el perro duerme \nel gato \nel perro con el gato \n");
  EXPECT_EQ(err,
            "0:3 1:2 2:5 \n"
            "\nTOT 10 LEX 1 GRA 9 COMP 0 UNK 0 COV 1\n");
  EXPECT_EQ(e.latticebeam, 0u);
  EXPECT_EQ(e.transtype, TransferEngine::SENTENCE);

  // The integrated decoder with sentence index 1 translates only "the cat".
  Captured([&] { e.decodeSMTFileIntegrated(in, dir.file("ctx.out"), 1); });
  EXPECT_EQ(ReadFile(dir.file("ctx.out")), "el gato \n");

  // Nothing counted: the coverage is 0, not a division by zero.
  const std::string none = dir.write("none.txt", ";\n");
  Captured([&] { e.decodeSMTFileFull(none, dir.file("none.out"), -1); });
  // With no sentences counted, the coverage is printed as 0.
  EXPECT_EQ(err, "\n\nTOT 0 LEX 0 GRA 0 COMP 0 UNK 0 COV 0\n");
}

TEST_F(Lattices, Commands) {
  const std::string in = dir.write("in.txt", "the cat\n");
  Captured([&] {
    // uselm with only one file is refused with "Too few arguments".
    e.processCommand("uselm " + kData + "lm-tiny.idx");
    e.processCommand("uselm " + kData + "lm-tiny.idx " + kData + "lm-tiny.txt");
    // smtfull writes next to its input under the input name plus ".ltc"; decode then adds ".sgm"
    // to that name.
    e.processCommand("smtfull " + in);
    // "x" is not a sentence number, so smtfile is refused with a range message.
    e.processCommand("smtfile " + in + " " + dir.file("o.sgm") + " x");
    e.processCommand("decode " + in + ".ltc");
    // memtfile with no arguments is refused.
    e.processCommand("memtfile");
  });
  // decode's block trace follows its announcement directly, with no newline between them.
  EXPECT_EQ(out,
            "Too few arguments\n"
            "Loading language model at " +
                kData +
                "lm-tiny.txt\n"
                " LM Type count: 8\n"
                "Produce SMT MEMT full (lattice) file for " +
                in + " to " + in +
                ".ltc\n"
                "Decoding lattice file " +
                in + ".ltc to " + in +
                ".ltc.sgm0:2\t"
                "Too few arguments\n");
  EXPECT_TRUE(e.uselm);
  // sgmloutput was never set, so the ".sgm" file holds plain text.
  EXPECT_EQ(ReadFile(in + ".ltc.sgm"), "EL GATO \n");
  EXPECT_NE(err.find("smtfile: expected a whole number from -1 to"), std::string::npos);
}

}  // namespace
