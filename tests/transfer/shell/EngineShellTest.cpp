// tests/transfer/shell/EngineShellTest.cpp
// The transfer-engine shell run as a user runs it: an initialisation file,
// then a session of commands on standard input, compared with transcripts
// written out by hand.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// The shell is run as a separate process from the build's binary directory, so each test sees only
// its standard output, standard error and exit status.
const std::string kShell = std::string(REFINE_BIN_DIR) + "/transfer-engine";
const std::string kGrammar = std::string(REFINE_TEST_SRC) + "/data/partial-grammar.trf";
const std::string kLexicon = std::string(REFINE_TEST_SRC) + "/data/partial-lexicon.trf";
// This all-zero counts line shows up on standard error several times in the session below, so it
// is kept in one place.
const std::string kCounts = "LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0\n";
// The two spaces after the full stop and the space before the line end are part of the expected
// text and must match exactly.
const std::string kNoFullParse = "** NO FULL PARSE FOUND.  DOING PARTIAL TRANSFER: \n";

// Builds the progress lines "chunks 0" up to "chunks last"; for example, ChunkCounts(2) gives
// three lines, for 0, 1 and 2, and a negative last gives an empty string.
std::string ChunkCounts(int last) {
  std::string lines;
  for (int i = 0; i <= last; ++i) lines += "chunks " + std::to_string(i) + "\n";
  return lines;
}

// The path is passed to sh as $0 rather than pasted into the command string, so spaces or quotes
// in it need no escaping; only the decompressed standard output is returned.
std::string Gunzip(const std::string& path) {
  return RunProgram("/bin/sh", {"sh", "-c", "gzip -dc \"$0\"", path}).out;
}

TEST(EngineShell, TranslationSession) {
  TempDir dir;
  // The initialisation file's last line has no line end, so a final unterminated command must
  // still run.
  const std::string init = dir.write("init.txt", "loadgra " + kGrammar + "\nloadgra " + kLexicon);
  // in.txt is read by the file commands, and the files they write next to it are checked after the
  // run.
  dir.write("in.txt", "the dog sleeps\nthe dog with the cat\n");
  // The session includes commands with too few arguments, a word where a number belongs and a
  // missing file; the line after quit must produce nothing, so the expected output ends with the
  // latticebeam messages.
  const std::string session =
      "trans the dog sleeps\n"
      "trans the dog with the cat\n"
      "trans\n"
      "timer on\n"
      "trans the dog sleeps\n"
      "timer off\n"
      "transn\n"
      "transn two the dog\n"
      "transn 2 the dog sees the cat\n"
      "transn 5 the cat sees with the dog\n"
      "The dog sleeps\n"
      "the dog with the cat ; a comment\n"
      "parse the dog sees the cat\n"
      "parse the dog with the cat\n"
      "ptrans the dog with the black cat\n"
      "transfile\n"
      "transfile missing.txt\n"
      "transfile in.txt out.txt\n"
      "transfilesgm in.txt\n"
      "transfilesgm in.txt SYS\n"
      "transnfile 3\n"
      "transnfile 3 missing.txt\n"
      "transnfile 3 in.txt\n"
      "latticebeam 4\n"
      "latticebeam OFF\n"
      "quit\n"
      "trans the dog sleeps\n";
  // The working directory is the temporary directory, so relative names such as in.txt and out.txt
  // resolve there; the session is fed as standard input.
  const RunResult r = RunProgram(kShell, {"transfer-engine", init}, dir.path(), session);

  const std::string parses =
      "\nParse# 0\n"
      "S ~ S,1 (1)\n"
      "   NP ~ NP,1 (1)\n"
      "      DET - the ~ DET,1 (1)\n"
      "      N - dog ~ N,1 (1)\n"
      "   VP ~ VP,2 (1)\n"
      "      V - sees ~ V,2 (2)\n"
      "      NP ~ NP,1 (1)\n"
      "         DET - the ~ DET,1 (1)\n"
      "         N - cat ~ N,2 (1)\n";
  // Standard output is compared as one string built in command order; lines that are not commands
  // are translated as sentences, which includes "The dog sleeps" and the line ending in a ";"
  // comment.
  EXPECT_EQ(
      r.out,
      "Loading rule file " + kGrammar + " with 5 rules added\n" + "Loading rule file " + kLexicon +
          " with 12 rules added\n" +
          // trans
          "0: el perro duerme\n" + " * No complete translation found\nel perro con el gato \n" +
          "Too few arguments\n" + "Setting timer to ON\n" +
          "0: el perro duerme\nParse/Transfer took 0 seconds\n" + "Setting timer to OFF\n" +
          // transn
          "Too few arguments\n" + "Producing 2 translations for the dog sees the cat \n" +
          "0:\tel perro ve el gato\nY0: ()\n\n\n" + "1:\tel perro mira el gato\nY0: ()\n\n\n" +
          "Producing 5 translations for the cat sees with the dog \n" + "\n" + kNoFullParse +
          ChunkCounts(9) + "Now producing n-best list\n" +
          "0:\tel gato ve con el perro \n1:\tel gato sedes con el perro \n" +
          // sentence lines
          "0:\tel perro duerme\nY0: ()\n\n\n" + "\n" + kNoFullParse + "el perro con el gato \n" +
          // parse, ptrans
          "Displaying parses: \n" + parses + "No complete parses found\n" +
          "chunk: 3 5 \"el gato negro\"\nchunk: 0 1 \"el perro\"\n" +
          // files
          "Too few arguments\n" + "Translating file: missing.txt\n" + "Translating file: in.txt\n" +
          "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: \n" + "Too few arguments\n" +
          "Translating file: in.txt\n" +
          "NO FULL PARSE FOUND.  TRYING FOR BEST PARTIAL TRANSFER: \n" +
          "Usage: transnfile N filename\n" + "1: Producing 3 translations for the dog sleeps\n" +
          "2: Producing 3 translations for the dog with the cat\n" + ChunkCounts(6) +
          "Now producing n-best list\n" +
          // lattice beam
          "Limit lattice output for a given range to 4 arcs.\n" +
          "No limits on lattice output for a given range.\n");
  // The numbers 1: and 2: match the two lines of in.txt; this block appears twice on standard
  // error.
  const std::string fileReport =
      "1: 2: " + kCounts + "\nTOT 0 LEX 0 GRA 0 UNK 0 MORPH 0 COMP 0 COV 1\n";
  // Standard error is checked on its own, so only the order within this stream is fixed, not its
  // interleaving with standard output.
  EXPECT_EQ(r.err, "No parse found.\n" + kCounts +
                       "transn: expected a whole number from -1 to 2147483647, found \"two\"\n" +
                       kCounts + "Unable to open missing.txt.\n" + fileReport + fileReport +
                       "Unable to open missing.txt.\n");
  // The session's failing commands and the line after quit still leave the process with status 0.
  EXPECT_EQ(r.status, 0);

  EXPECT_EQ(ReadFile(dir.file("out.txt")), "el perro duerme\nel perro con el gato \n");
  // The first transfilesgm, which has no system name, only reported too few arguments, so this
  // file comes from the run with SYS.
  EXPECT_EQ(ReadFile(dir.file("in.txt.sgm")),
            "<tstset setid=\"setid\" srclang=\"srclang\" trglang=\"tgtlang\">\n"
            "<DOC docid=\"document\" sysid=\"SYS\">\n"
            "<seg id=1> el perro duerme</seg>\n"
            "<seg id=2> el perro con el gato  </seg>\n"
            "</doc>\n</tstset>\n");
  // The n-best and trace files are gzip-compressed and are compared after decompression.
  EXPECT_EQ(Gunzip(dir.file("in.txt.nbst.gz")), "0:\tel perro duerme\n0:\tel perro con el gato \n");
  EXPECT_EQ(Gunzip(dir.file("in.txt.ntrace.gz")),
            "0:\t((NP,1 (DET,1 'el') (N,1 'perro') ) ) # (P,1 'con') # "
            "((NP,1 (DET,1 'el') (N,2 'gato') ) ) # \n");
}

// Each case starts a fresh process, and every one must end with status 0 once its input runs out.
TEST(EngineShell, PipedSessionsEndAtTheEndOfInput) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  };
  TempDir dir;
  // This file is never created, so the shell must report the init file and still run the commands
  // on standard input.
  const std::string missing = dir.file("missing-init.txt");
  // These cases cover empty input, a last line without a line end, a missing init file, and exit
  // and Q each stopping before the timer line.
  const Case cases[] = {
      {{}, "", "", ""},
      {{}, "timer on", "Setting timer to ON\n", ""},
      {{missing}, "timer on\n", "Setting timer to ON\n", "Cannot open init file " + missing + "\n"},
      {{}, "exit\ntimer on\n", "", ""},
      {{}, "Q\ntimer on\n", "", ""},
      // Without rules every word is unknown and copied.
      {{},
       "trans a b\n",
       " * No complete translation found\na b \n",
       "No parse found.\n" + kCounts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args{"transfer-engine"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunProgram(kShell, args, dir.path(), c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
  }
}

TEST(EngineShell, CommandLine) {
  const std::string usage =
      "Usage: transfer-engine [INITFILE]\n"
      "Runs the transfer engine's command language. INITFILE, when given, is run\n"
      "first, one command per line. Then every line of standard input is a command;\n"
      "a line that is not a command is translated as a sentence. The session ends at\n"
      "the end of the input or with quit, exit or q. The command help lists the\n"
      "commands.\n"
      "  -h, --help   show this text and exit\n";
  for (const char* flag : {"-h", "--help"}) {
    const RunResult r = RunProgram(kShell, {"transfer-engine", flag}, "", "timer on\n");
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // An unknown option prints nothing on standard output, writes the usage to standard error and
  // gives status 2, without running standard input.
  RunResult r = RunProgram(kShell, {"transfer-engine", "-x"}, "", "timer on\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "transfer-engine: unknown option -x\n" + usage);
  EXPECT_EQ(r.status, 2);
  // Only one initialisation file is accepted; two positional arguments are rejected the same way.
  r = RunProgram(kShell, {"transfer-engine", "a.txt", "b.txt"}, "", "timer on\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "transfer-engine: more than one initialisation file\n" + usage);
  EXPECT_EQ(r.status, 2);
}

}  // namespace
