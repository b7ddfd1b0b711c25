// tests/refinement/RefineCliTest.cpp
// The refine program's command line, run as a real process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// The refine executable built for this test run; every case starts it as a separate process.
const std::string kRefine = std::string(REFINE_BIN_DIR) + "/refine";
const std::string kData = std::string(REFINE_TEST_SRC) + "/data/";
// Sixty-three asterisks frame the parameter echo that refine prints.
const std::string kStars(63, '*');
// Appended after kHelp to every command line the parameter parser rejects itself.
const std::string kExiting = "\n\n ... exiting, the paramaters given could not be interpreted!!\n";
const std::string kHelp = "\nGet help with 'refine --help'\n\n";

// Puts argv[0] in front of the given arguments, so cases list only the real parameters.
RunResult Refine(std::vector<std::string> args, const std::string& cwd = "") {
  args.insert(args.begin(), "refine");
  return RunProgram(kRefine, args, cwd);
}

// Splits off the banner line, checking its form.
std::string AfterBanner(const std::string& out) {
  // Splits at the first newline. The banner must give a three-letter month, a two-character day
  // whose first character may be a blank, a four-digit year, an hh:mm:ss time, any text, and end
  // in "in debug mode"; a mismatch is a non-fatal failure.
  const size_t nl = out.find('\n');
  const std::string banner = out.substr(0, nl);
  EXPECT_TRUE(std::regex_match(
      banner, std::regex("Compiled on [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d .+ in "
                         "debug mode")))
      << banner;
  // Output with no newline at all counts as banner only, so the rest is empty.
  return nl == std::string::npos ? "" : out.substr(nl + 1);
}

// The echo lists the debug level, then the lexicon, then the grammar, between one star line above
// and two below.
std::string Echo(int level, const std::string& lex, const std::string& gram) {
  return kStars + "\nParameters are:\nDebug Level     = " + std::to_string(level) +
         "\nLexicon File    = " + lex + "\nGrammar File    = " + gram + "\n" + kStars + "\n" +
         kStars + "\n";
}

// "done loading grammar" appears twice because refine prints the same line after adding the
// lexicon too.
const std::string kPhase =
    "Creating Rule Collection to store G and L...\n"
    "Adding Gra to Rule Collection\n"
    "done loading grammar\n"
    "Adding Lex to Rule Collection\n"
    "done loading grammar\n"
    "done!\n";

// What follows the rule-file phase when the working directory lists no log
// directory: the engine started on the two numbered copies, an empty
// gathering, an empty loop, and the engine cleared at the end.
std::string EmptyRun(const std::string& init, const std::string& gram, int gramRules,
                     const std::string& lex, int lexRules) {
  // Sixty-four percent signs frame the gathering summary, before and after it.
  const std::string percents(64, '%');
  return "StartDavu::initfile is " + init + "\nLoading rule file " + gram + " with " +
         std::to_string(gramRules) + " rules added\nLoading rule file " + lex + " with " +
         std::to_string(lexRules) + " rules added\n" + percents +
         "\nFinished adding all the files from the directories specified in dirs.txt\n" + percents +
         "\nProcessing CIs from Collection, one at a time (BestCI code not fully tested yet)\n"
         "The size of the current CI Collection is 0\n"
         "Deleting all loaded rules.\n"
         "clearing all the files loaded to the transfer engine\n";
}

std::string NotRead(const std::string& file, const std::string& reason) {
  return "Cannot read rule file \"" + file + "\": " + reason + "\n";
}

std::string NotWritten(const std::string& file, const std::string& reason) {
  return "Cannot write rule file \"" + file + "\": " + reason + "\n";
}

// Takes as many leading characters of `text` as `prefix` has, so a test compares only the start of
// an output whose tail depends on the run. A shorter `text` comes back whole and the comparison
// then fails visibly.
std::string Prefix(const std::string& text, const std::string& prefix) {
  return text.substr(0, prefix.size());
}

TEST(RefineCommandLine, DefaultsAreEchoed) {
  TempDir dir;
  // No arguments at all, in an empty directory; only the echoed defaults are compared, not the
  // status.
  RunResult r = Refine({}, dir.path());
  const std::string echo = ReadFile(kData + "echo-defaults.txt");
  EXPECT_EQ(echo, Prefix(AfterBanner(r.out), echo));
}

TEST(RefineCommandLine, GivenParametersAreEchoed) {
  TempDir dir;
  // The parameter file uses "#" comment lines and "Keyword value" lines; whatever it does not set
  // keeps its default, as the last case shows for the lexicon.
  const std::string params =
      dir.write("params.txt", "# run settings\nGramFileName g.trf\nInitFileName init.txt\n");
  struct Case {
    std::vector<std::string> args;
    std::string echo;
  };
  // The cases mix short flags with separate values, a value glued to its flag ("-ginit.trf"), and
  // long keywords given with "=" or as a separate argument, including a value containing a blank.
  const Case kCases[] = {
      {{"-d", "0", "-l", "lex.trf", "-g", "gram.trf"}, Echo(0, "lex.trf", "gram.trf")},
      {{"--DebugLevel=1", "--LexFileName", "a b.trf", "-ginit.trf"},
       Echo(1, "a b.trf", "init.trf")},
      // The initialisation file is accepted but not part of the echo.
      {{"-i", "other-init.txt", "-d1"},
       Echo(1, "/usr0/ulbe/rur2uvo/lexicons/lexicon-test.trf",
            "/usr0/ulbe/rur2uvo/grammars/grammar-test.trf")},
      {{"-f", params, "-d", "2"}, Echo(2, "/usr0/ulbe/rur2uvo/lexicons/lexicon-test.trf", "g.trf")},
  };
  for (const Case& c : kCases) {
    // The rule-file phase that follows writes into the working directory.
    TempDir cwd;
    RunResult r = Refine(c.args, cwd.path());
    EXPECT_EQ(c.echo, Prefix(AfterBanner(r.out), c.echo)) << c.args[0];
  }
}

TEST(RefineCommandLine, HelpPrintsUsageAndStops) {
  const std::string usage = ReadFile(kData + "usage.txt");
  ASSERT_FALSE(usage.empty());
  for (const char* help : {"-h", "--help"}) {
    // Help is recognised even after other flags and before "-l x": the usage goes to standard
    // error, nothing but the banner goes to standard output, and the status is 255.
    RunResult r = Refine({"-d", "1", help, "-l", "x"});
    EXPECT_EQ(255, r.status) << help;
    EXPECT_EQ(usage, r.err) << help;
    EXPECT_EQ("", AfterBanner(r.out)) << help;
  }
}

TEST(RefineCommandLine, RejectedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case kCases[] = {
      {{"-x"}, "Unknown flag '-x'." + kHelp + kExiting},
      {{"--Level=2"}, "Unknown keyword 'Level'." + kHelp + kExiting},
      {{"grammar.trf"},
       "Invalid argument 'grammar.trf'.\nEach parameter must start with '-' or '--' resp.!" +
           kHelp + kExiting},
      {{"-f", "/nonexistent/params.txt"},
       "Cannot open file '/nonexistent/params.txt'." + kHelp + kExiting},
      // Conversion failures end the run inside the parameter library.
      {{"-d", "two"}, "\n'two' should be an integer\n"},
      {{"-l", "lex.trf", "-d"}, "\n'' should be an integer\n"},
      {{"--GramFileName="}, "\n'' should be a non null string\n"},
  };
  // No working directory is given because every case must stop before the rule-file phase: status
  // 255 and nothing printed after the banner.
  for (const Case& c : kCases) {
    RunResult r = Refine(c.args);
    EXPECT_EQ(255, r.status) << c.args[0];
    EXPECT_EQ(c.err, r.err) << c.args[0];
    EXPECT_EQ("", AfterBanner(r.out)) << c.args[0];
  }
}

// The rule-file phase: the grammar and the lexicon are read, the rules
// without number numbered, and the numbered copies written beside the files
// given.
TEST(RefineRuleFiles, WritesNumberedCopies) {
  TempDir dir;
  const std::string grammar = dir.write("grammar.trf", ReadFile(kData + "phase-grammar.trf"));
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "phase-lexicon.trf"));
  const std::string init = dir.write("init.txt", "");
  dir.write("dirs.txt", "");
  // Empty init.txt and dirs.txt make the engine start and the gathering find nothing, so the whole
  // standard output can be compared exactly; each fixture file yields three rules.
  RunResult r = Refine({"-d", "0", "-g", grammar, "-l", lexicon, "-i", init}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(Echo(0, lexicon, grammar) + kPhase +
                EmptyRun(init, dir.file("grammar-ID.trf"), 3, dir.file("lexicon-ID.trf"), 3),
            AfterBanner(r.out));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(ReadFile(kData + "phase-grammar-ID.trf"), ReadFile(dir.file("grammar-ID.trf")));
  EXPECT_EQ(ReadFile(kData + "phase-lexicon-ID.trf"), ReadFile(dir.file("lexicon-ID.trf")));

  // Run again on the numbered copies: nothing changes, and the copies of
  // the copies are named after them.
  r = Refine({"-g", dir.file("grammar-ID.trf"), "-l", dir.file("lexicon-ID.trf"), "-i", init},
             dir.path());
  EXPECT_EQ(0, r.status);
  // The copy's name is the given name with its ".trf" replaced by "-ID.trf", so grammar-ID.trf
  // becomes grammar-ID-ID.trf, and renumbering an already numbered file leaves its text unchanged.
  EXPECT_EQ(ReadFile(kData + "phase-grammar-ID.trf"), ReadFile(dir.file("grammar-ID-ID.trf")));
  EXPECT_EQ(ReadFile(kData + "phase-lexicon-ID.trf"), ReadFile(dir.file("lexicon-ID-ID.trf")));
}

TEST(RefineRuleFiles, NamesCopiesAfterTheGivenFiles) {
  TempDir dir;
  dir.write("g", ReadFile(kData + "phase-grammar.trf"));
  std::filesystem::create_directory(dir.file("rules"));
  dir.write("rules/lex.trf.trf", ReadFile(kData + "phase-lexicon.trf"));
  dir.write("init.txt", "");
  dir.write("dirs.txt", "");
  // Relative names, in the working directory.
  RunResult r = Refine({"-g", "g", "-l", "rules/lex.trf.trf", "-i", "init.txt"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(ReadFile(kData + "phase-grammar-ID.trf"), ReadFile(dir.file("g-ID.trf")));
  EXPECT_EQ(ReadFile(kData + "phase-lexicon-ID.trf"), ReadFile(dir.file("rules/lex.trf-ID.trf")));
}

TEST(RefineRuleFiles, MissingInputFilesAreReported) {
  TempDir dir;
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "phase-lexicon.trf"));
  const std::string init = dir.write("init.txt", "");
  dir.write("dirs.txt", "");
  RunResult r = Refine({"-g", dir.file("none.trf"), "-l", lexicon, "-i", init}, dir.path());
  // An unreadable grammar is reported on standard error but does not end the run: the status stays
  // 0, and the grammar copy still gets written and loaded with 0 rules. Without -d the echo shows
  // debug level 2.
  EXPECT_EQ(0, r.status);
  // The engine's reader finds no rule in the grammar copy and says so.
  EXPECT_EQ(NotRead(dir.file("none.trf"), "No such file or directory") + dir.file("none-ID.trf") +
                ":2:1: unexpected end of file\n",
            r.err);
  EXPECT_EQ(Echo(2, lexicon, dir.file("none.trf")) + kPhase +
                EmptyRun(init, dir.file("none-ID.trf"), 0, dir.file("lexicon-ID.trf"), 3),
            AfterBanner(r.out));
  // The grammar copy holds only the counter line.
  EXPECT_EQ(";F:2\n", ReadFile(dir.file("none-ID.trf")));
  // Without the grammar's NP rules the lexical NP entry is the first NP.
  std::string expected = ReadFile(kData + "phase-lexicon-ID.trf");
  // Six is the length of "{NP,4}". If the fixture lacked that text, find would return npos and
  // replace would throw.
  expected.replace(expected.find("{NP,4}"), 6, "{NP,1}");
  EXPECT_EQ(expected, ReadFile(dir.file("lexicon-ID.trf")));
}

TEST(RefineRuleFiles, UnwritableCopiesEndTheRun) {
  TempDir dir;
  const std::string grammar = dir.write("grammar.trf", ReadFile(kData + "phase-grammar.trf"));
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "phase-lexicon.trf"));
  const std::string missing = dir.file("gone/lexicon.trf");

  // The lexicon is written first: its failure ends the run before the grammar.
  RunResult r = Refine({"-g", grammar, "-l", missing});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(NotRead(missing, "No such file or directory") +
                NotWritten(dir.file("gone/lexicon-ID.trf"), "No such file or directory"),
            r.err);
  EXPECT_EQ(Echo(2, missing, grammar) + kPhase, AfterBanner(r.out));
  // The grammar copy must not have been written, because the lexicon's failure ended the run
  // first.
  EXPECT_EQ("", ReadFile(dir.file("grammar-ID.trf")));

  // A grammar copy that cannot be written.
  std::filesystem::create_directory(dir.file("grammar-ID.trf"));
  // Run without a working directory; the copies go beside the given files, inside `dir`.
  r = Refine({"-g", grammar, "-l", lexicon});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(NotWritten(dir.file("grammar-ID.trf"), "Is a directory"), r.err);
  EXPECT_EQ(ReadFile(kData + "phase-lexicon-ID.trf"), ReadFile(dir.file("lexicon-ID.trf")));
}

// A whole run over one log directory on the real engine: the engine started
// on the numbered copies, one instance per log with the tree of its
// translation, and the loop over the instances and their alignment actions.
TEST(RefineRun, GathersAndLoopsOverTheListedLogs) {
  TempDir dir;
  const std::string grammar = dir.write("grammar.trf", ReadFile(kData + "../../data/grammar.trf"));
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "../../data/lexicon.trf"));
  // These two init commands produce the "Setting normalizecase" and "Setting showtrace" lines
  // expected after the engine starts.
  const std::string init = dir.write("init.txt", "normalizecase upper\nshowtrace src\n");
  std::filesystem::create_directory(dir.file("logs"));
  for (const char* log : {"1-aligned.log", "2-not-produced.log"})
    dir.write(std::string("logs/") + log, ReadFile(kData + "run-logs/" + log));
  // The second listed directory does not exist: gathering just announces it and adds nothing, with
  // no message on standard error.
  dir.write("dirs.txt", "logs missing\n");
  // The preprocessing script's location is set in the environment before refine starts.
  setenv("REFINE_PREPROCESS_SCRIPT", REFINE_TEST_SRC "/../../tools/PreProcessLogFiles.pl", 1);
  RunResult r = Refine({"-d", "1", "-g", grammar, "-l", lexicon, "-i", init}, dir.path());

  const std::string hashes = std::string(87, '#') + "\n";
  const std::string stars50 = std::string(50, '*') + "\n";
  const std::string stars76 = std::string(76, '*') + "\n";
  const std::string percents = std::string(64, '%') + "\n";
  // The only alternative for "the black cat sleeps"; its text matches the logged translation, so
  // the first instance keeps this tree.
  const std::string catTree =
      "((S,1 (NP,3 (DET,1:1 'EL') (N,3:3 'GATO') (ADJ,5:2 'NEGRO') ) (VP,1 (V,9:4 'DUERME') ) ) )";
  // The engine produces COME while the log says COMEN, so no alternative matches and the second
  // instance's tree is empty.
  const std::string eatsTree =
      "((S,1 (NP,2 (DET,1:1 'EL') (N,3:2 'GATO') ) (VP,1 (V,3:3 'COME') ) ) )";
  const std::string instantiating =
      "\n\nMAIN::Instantiating correction instance from Emendo Log File\nMAIN::CI instantiated\n";
  const std::string catWords =
      "SLWords: the black cat sleeps \nTempCTLWords (1st time = TLWords): el gato negro duerme \n";
  const std::string eatsWords =
      "SLWords: the cat eats \nTempCTLWords (1st time = TLWords): el gato comen \n";
  // 11 and 71 are the rule counts of the shared grammar and lexicon copies. The first instance
  // runs through two action loops and ends with four alignments, while the second is reported as
  // not in the lattice and has no alignments.
  const std::string expected =
      Echo(1, lexicon, grammar) + kPhase + "StartDavu::initfile is " + init +
      "\nSetting normalizecase to UPPER-CASE\n"
      "Setting showtrace to full trace with src indices\n"
      "Loading rule file " +
      dir.file("grammar-ID.trf") + " with 11 rules added\nLoading rule file " +
      dir.file("lexicon-ID.trf") +
      " with 71 rules added\n"
      // Gathering.
      "MAIN::Adding from directory : logs\n"
      "File : logs/1-aligned.log\n"
      "MAIN::The SL and TL for the LogFile given as a param are:\n"
      "[the black cat sleeps] -- [el gato negro duerme]\n"
      "DavuEngine::ExtractParseTreeFromLattice: \nTL sentence is [EL GATO NEGRO DUERME]\n"
      "these are the alterative translations and their parses for the black cat sleeps:\n"
      "tl-0: EL GATO NEGRO DUERME\ntree-0: " +
      catTree + "\nTL is one of the alternatives: EL GATO NEGRO DUERME\n" + instantiating +
      "CTLS is: el gato negro duerme \n\n"
      "Size of the Collection is 1\nNumber of CIs for this index: 1\n"
      "Number of CIs for this index: 1\nMAIN::Added CI to collection\n\n"
      "File : logs/2-not-produced.log\n"
      "MAIN::The SL and TL for the LogFile given as a param are:\n"
      "[the cat eats] -- [el gato comen]\n"
      "DavuEngine::ExtractParseTreeFromLattice: \nTL sentence is [EL GATO COMEN]\n"
      "these are the alterative translations and their parses for the cat eats:\n"
      "tl-0: EL GATO COME\ntree-0: " +
      eatsTree +
      "\nNo alternative matches the TL sentence: EL GATO COMEN\n"
      "\n\n!!!Attention: Tree is empty!!!!\n\n" +
      instantiating +
      "CTLS is: el gato comen \n\n"
      "Size of the Collection is 2\nNumber of CIs for this index: 1\n"
      "Number of CIs for this index: 1\nMAIN::Added CI to collection\n\n"
      "MAIN::Adding from directory : missing\n" +
      percents + "Finished adding all the files from the directories specified in dirs.txt\n" +
      percents +
      // The loop: the first instance is produced as logged.
      "Processing CIs from Collection, one at a time (BestCI code not fully tested yet)\n"
      "The size of the current CI Collection is 2\n" +
      hashes + hashes +
      "MAIN::CI's CTL sentence is instantiated with [el gato negro duerme ]\n"
      "DavuEngine::TLInLattice: Checking if TL sentence is in the Lattice...\n"
      "TL sentence is [EL GATO NEGRO DUERME]\n\n" +
      stars76 +
      "***This translation: EL GATO NEGRO DUERME is being generated by the current system.\n" +
      std::string(74, '*') +
      "\nMAIN::pDavu->TLInLattice: yes the CTL sentence is in the lattice\n\n"
      "MAIN::However, let's see if the Kal module can make the grammar tighter, by not "
      "generating\n the incorrect translation (TL) moving on to refining it...\n" +
      stars76 +
      "\n"
      "Starting new loop through the Actions in CI::Number of Affected Rules are: 0\n\n\n"
      "Before action: \n" +
      catWords +
      "Alignments: ((1,1),(2,3),(3,2),(4,4))\n\n"
      "Starting new loop through the Actions in CI::Number of Affected Rules are: 0\n\n\n"
      "Before action: \n" +
      catWords + "Alignments: ((1,1),(2,3),(3,2))\n\n\n" + stars50 + "After all actions in CI:\n" +
      catWords + "Alignments: ((1,1),(2,3),(3,2),(4,4))\n" + stars50 + "\n\n" + hashes + hashes +
      "MAIN::CI's CTL sentence is instantiated with [el gato comen ]\n"
      "DavuEngine::TLInLattice: Checking if TL sentence is in the Lattice...\n"
      "TL sentence is [EL GATO COMEN]\n"
      "MAIN::pDavu->TLInLattice: no, the CTL sentence is NOT in the lattice\n\n\n" +
      stars50 + "After all actions in CI:\n" + eatsWords + "Alignments: ()\n" + stars50 +
      "\n\n"
      "Deleting all loaded rules.\n"
      "clearing all the files loaded to the transfer engine\n";
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(expected, AfterBanner(r.out));
}

// The engine's load commands end a file name at the first blank, so such a
// path would load another file or none: the run refuses it before writing.
TEST(RefineRuleFiles, PathsWithBlanksAreRefused) {
  TempDir dir;
  // The blank lies in a directory name, not in the file name, and is still refused.
  std::filesystem::create_directory(dir.file("my rules"));
  const std::string grammar =
      dir.write("my rules/grammar.trf", ReadFile(kData + "phase-grammar.trf"));
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "phase-lexicon.trf"));
  RunResult r = Refine({"-d", "0", "-g", grammar, "-l", lexicon}, dir.path());
  // The refusal comes right after the echo: status 1 and no rule-file phase output.
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Cannot use rule file \"" + grammar +
                "\": the engine cannot load a file whose path contains a blank\n",
            r.err);
  EXPECT_EQ(Echo(0, lexicon, grammar), AfterBanner(r.out));
  // No copy is written, not even the lexicon's, although only the grammar's path has a blank.
  EXPECT_FALSE(std::filesystem::exists(dir.file("lexicon-ID.trf")));
}

// Without the list of log directories the run gathers nothing, and says why.
TEST(RefineRuleFiles, MissingDirectoryListIsReported) {
  TempDir dir;
  const std::string grammar = dir.write("grammar.trf", ReadFile(kData + "phase-grammar.trf"));
  const std::string lexicon = dir.write("lexicon.trf", ReadFile(kData + "phase-lexicon.trf"));
  const std::string init = dir.write("init.txt", "");
  // dirs.txt is not created here; the run still ends with status 0 and the same standard output as
  // an empty gathering, with only the reason added on standard error.
  RunResult r = Refine({"-d", "0", "-g", grammar, "-l", lexicon, "-i", init}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "Cannot read the list of log directories \"dirs.txt\": No such file or directory; no "
      "corrections are gathered\n",
      r.err);
  EXPECT_EQ(Echo(0, lexicon, grammar) + kPhase +
                EmptyRun(init, dir.file("grammar-ID.trf"), 3, dir.file("lexicon-ID.trf"), 3),
            AfterBanner(r.out));
}

}  // namespace
