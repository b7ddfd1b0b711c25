// tests/examples/PairTest.cpp
// The English-to-Spanish pair as a user runs it: the engine with the pair's
// grammar, initialisation file and built lexicon, talking to the two
// morphology servers on loopback; and the translate front door.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/morph/ServerProcess.h"
#include "tests/support/RunProgram.h"

namespace {

const std::string kPair = REFINE_TEST_SRC "/../../examples/en-es";
const std::string kTags = REFINE_TEST_SRC "/../../morph/tags/eng-spa.tags";
const std::string kBin = REFINE_BIN_DIR;
const std::string kLexicon = PAIR_LEXICON;
const std::string kData = "/usr/share/apertium/apertium-eng-spa";

bool Usable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

class Pair : public testing::Test {
 protected:
  void SetUp() override {
    setenv("REFINE_BIN_DIR", kBin.c_str(), 1);
    setenv("PAIR_LEXICON", kLexicon.c_str(), 1);
    if (!Usable(kBin + "/morph-server") || !Usable(kLexicon) || !Usable(kData))
      GTEST_SKIP() << "needs morph-server, the built lexicon and apertium-eng-spa";
  }
};

// Sentences worked out by hand from the grammar's rules and the dictionary's
// first translations: agreement of determiners, adjectives, participles and
// verbs; adjectives after the noun; compounds; passive; negation; questions.
TEST_F(Pair, GrammarTranslatesSentencesAsWorkedOutByHand) {
  struct Case {
    const char* english;
    const char* spanish;
    const char* shows;
  };
  const Case cases[] = {
      {"the red houses are large", "LAS CASAS ROJAS SON GRANDES",
       "adjective after the noun, feminine plural on article, adjectives and verb"},
      {"a new version is available", "UNA VERSIÓN NUEVA ES DISPONIBLE",
       "feminine singular article and adjective"},
      {"the package manager installs the packages", "EL GESTOR DE PAQUETES INSTALA LOS PAQUETES",
       "compound with the last noun as head, third person singular"},
      {"the packages were not installed by the users",
       "LOS PAQUETES NO FUERON INSTALADOS POR LOS USUARIOS",
       "passive with negation, participle agreeing with the subject"},
      {"the system has been installed", "EL SISTEMA HA SIDO INSTALADO", "perfect passive"},
      {"the system does not use the package", "EL SISTEMA NO UTILIZA EL PAQUETE",
       "negation with do"},
      {"what is a package", "QUÉ ES UN PAQUETE", "question with what"},
      {"is the software free", "ES EL SOFTWARE GRATUITO", "yes-no question, predicate adjective"},
      // No contraction of de el: the generator's forms are not joined afterwards.
      {"the user 's packages can be installed", "LOS PAQUETES DE EL USUARIO PUEDEN SER INSTALADOS",
       "possessive, modal passive agreeing with a plural subject"},
      {"install the package", "INSTALE EL PAQUETE", "imperative"},
      {"you should read the manual", "DEBERÍAS LEER EL MANUAL",
       "subject pronoun left out, conditional modal"},
      {"the users who install packages will use the system",
       "LOS USUARIOS QUE INSTALAN PAQUETES UTILIZARÁN EL SISTEMA", "relative clause, future"},
      {"installing the system is easy", "INSTALAR EL SISTEMA ES FÁCIL", "gerund subject"},
      {"you can remove them from your system", "LES PUEDES SACAR DE VUESTRO SISTEMA",
       "object pronoun as a clitic before the modal, third person plural"},
      {"the user installs it", "EL USUARIO LO INSTALA",
       "object pronoun as a clitic before a finite verb, neuter it as masculine"},
      {"the system uses me", "EL SISTEMA ME UTILIZA", "first person object clitic"},
  };
  // Both servers on free loopback ports, stopped by their process ids.
  morphtest::ServerProcess analyse("analyse",
                                   {"--fst", kData + "/eng-spa.automorf.bin", "--tags", kTags});
  morphtest::ServerProcess generate("generate",
                                    {"--fst", kData + "/eng-spa.autogen.bin", "--tags", kTags});
  ASSERT_GT(analyse.port(), 0);
  ASSERT_GT(generate.port(), 0);

  testsupport::TempDir dir;
  std::string init = testsupport::ReadFile(kPair + "/init.txt");
  init = Replace(init, "@ANALYSIS_PORT@", std::to_string(analyse.port()));
  init = Replace(init, "@GENERATION_PORT@", std::to_string(generate.port()));
  init += "loadgra " + kPair + "/grammar.trf\nloadlex " + kLexicon + "\n";
  const std::string initfile = dir.write("init.txt", init);
  std::string session;
  for (const Case& c : cases) session += std::string("trans ") + c.english + "\n";
  const auto r = testsupport::RunProgram(kBin + "/transfer-engine", {"transfer-engine", initfile},
                                         "", session);
  ASSERT_EQ(0, r.status) << r.err;

  // Each trans prints "0: " and its first translation, or a partial one.
  std::vector<std::string> got;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("0: ", 0) == 0) got.push_back(line.substr(3));
    if (line.rfind(" * No complete translation found", 0) == 0) got.push_back("(no translation)");
  }
  ASSERT_EQ(std::size(cases), got.size()) << r.out;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(cases[i].spanish, got[i]) << cases[i].english << " (" << cases[i].shows << ")";
}

// A word the lexicon does not know (a name, or an address the front door hides
// behind a made-up name) is an entry of the category UNK that copies it; the
// front door gives such words back as they are, capitals included.
TEST_F(Pair, FrontDoorCopiesWordsWithoutEntries) {
  testsupport::TempDir dir;
  const std::string in =
      dir.write("in.txt", "What is Debian?\nDebian does not use https://example.org/a_b.\n");
  const auto r = testsupport::RunProgram(kPair + "/translate", {"translate", "--lines", in});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("¿Qué es Debian?\nDebian no utiliza https://example.org/a_b.\n", r.out);
}

// Prose in, prose out: sentences found across line breaks, punctuation split
// off and put back, questions opened in Spanish, capitals of names and the
// sentence start kept, addresses and numbers passed through, paragraphs kept.
TEST_F(Pair, FrontDoorSegmentsProseAndRestoresPunctuation) {
  testsupport::TempDir dir;
  const std::string in = dir.write("in.txt",
                                   "What is Debian? The packages were installed\n"
                                   "by the users, and the package manager installs the packages.\n"
                                   "\n"
                                   "Debian's users can install the free software (see\n"
                                   "https://www.debian.org/).\n");
  const auto r = testsupport::RunProgram(
      kPair + "/translate", {"translate", "--stats", dir.file("stats"), in, dir.file("out.txt")});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ(
      "¿Qué es Debian? Los paquetes fueron instalados por los usuarios, y el gestor de "
      "paquetes instala los paquetes.\n"
      "\n"
      "Los usuarios de Debian pueden instalar el software gratuito (vea "
      "https://www.debian.org/).\n",
      testsupport::ReadFile(dir.file("out.txt")));
  EXPECT_EQ(
      "3 1 1\tWhat is Debian?\n"
      "14 1 2\tThe packages were installed by the users, and the package manager installs the "
      "packages.\n"
      "9 1 2\tDebian's users can install the free software (see https://www.debian.org/).\n",
      testsupport::ReadFile(dir.file("stats")));
}

// One sentence per line: each line is one sentence, even without a full
// stop, and an empty line stays empty.
TEST_F(Pair, FrontDoorTakesOneSentencePerLine) {
  testsupport::TempDir dir;
  const std::string in = dir.write("in.txt", "Install the package\n\nIs Debian free?\n");
  const auto r = testsupport::RunProgram(kPair + "/translate", {"translate", "--lines", in});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Instale el paquete\n\n¿Es Debian gratuito?\n", r.out);
}

TEST(PairFrontDoor, BadInvocationsAreReported) {
  setenv("REFINE_BIN_DIR", kBin.c_str(), 1);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"translate"}, "usage: translate"},
      {{"translate", "--frobnicate", "x"}, "unknown option --frobnicate"},
      {{"translate", "/nonexistent/input.txt"}, "/nonexistent/input.txt"},
  };
  for (const Case& c : cases) {
    const auto r = testsupport::RunProgram(kPair + "/translate", c.args);
    EXPECT_NE(0, r.status) << c.message;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  }
}

}  // namespace
