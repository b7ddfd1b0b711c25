// tests/morph/MorphServerTest.cpp
// morph-server over loopback with the installed English analyser and
// Spanish generator: replies to words, sentences and structures, and the
// limits on connections.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/morph/ServerProcess.h"
#include "tests/support/RunProgram.h"

namespace {

using morphtest::Client;
using morphtest::ServerProcess;

const std::string kTags = std::string(REFINE_TEST_SRC) + "/../../morph/tags/eng-spa.tags";

struct Case {
  const char* request;
  const char* reply;
};

class Analyser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new ServerProcess("analyse", {"--fst", morphtest::kAnalyser, "--tags", kTags});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static ServerProcess* server;
};
ServerProcess* Analyser::server = nullptr;

class Generator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new ServerProcess("generate", {"--fst", morphtest::kGenerator, "--tags", kTags});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static ServerProcess* server;
};
ServerProcess* Generator::server = nullptr;

TEST_F(Analyser, InflectedWords) {
  ASSERT_TRUE(server->running());
  const Case cases[] = {
      {"dogs", "((lex dog) (pos N) (num pl))"},
      {"children", "((lex child) (pos N) (num pl))"},
      {"sleeps",
       "((lex sleep) (pos N) (num pl)) ((lex sleep) (pos V) (tense pres) (pers 3) (num sg))"},
      {"slept", "((lex sleep) (pos V) (tense past)) ((lex sleep) (pos V) (tense pp))"},
      {"was",
       "((lex be) (pos V) (vtype ser) (tense past) (pers 3) (num sg))"
       " ((lex be) (pos V) (vtype ser) (tense past) (pers 1) (num sg))"},
      // Ambiguous: a plural noun or a verb.
      {"houses",
       "((lex house) (pos N) (num pl)) ((lex house) (pos V) (tense pres) (pers 3) (num sg))"},
      {"better", "((lex good) (pos ADJ) (degree comp))"},
      {"red", "((lex red) (pos ADJ)) ((lex red) (pos N) (num sg))"},
      // Two words in one: a structure for each.
      {"don't", "((lex do) (pos V) (vtype do) (tense pres)) ((lex not) (pos ADV))"},
      // Case as the analyser gives it.
      {"DOGS", "((lex DOG) (pos N) (num pl))"},
      // Unknown words, punctuation (no category in the table), nothing.
      {"xyzzy", "()"},
      {",", "()"},
      {"", "()"},
      // Characters the processor would take as markup are plain text here.
      {"^dogs$", "((lex dog) (pos N) (num pl))"},
      {"[dogs]", "((lex dog) (pos N) (num pl))"},
      {"dogs\\", "((lex dog) (pos N) (num pl))"},
  };
  Client client(server->port());
  ASSERT_TRUE(client.connected());
  for (const Case& c : cases) EXPECT_EQ(c.reply, client.ask(c.request)) << c.request;
}

TEST_F(Analyser, SentencesCarrySpans) {
  struct SentenceCase {
    std::string request;
    const char* reply;
  };
  const SentenceCase cases[] = {
      {"the dogs sleep",
       "((lex the) (pos DET) (dtype def) (num sp) (SPANSTART 0) (SPANEND 1))"
       " ((lex dog) (pos N) (num pl) (SPANSTART 1) (SPANEND 2))"
       " ((lex sleep) (pos N) (num sg) (SPANSTART 2) (SPANEND 3))"
       " ((lex sleep) (pos V) (tense inf) (SPANSTART 2) (SPANEND 3))"
       " ((lex sleep) (pos V) (tense pres) (SPANSTART 2) (SPANEND 3))"},
      // A multiword over three words, then each of its words alone;
      // punctuation stays with the word it is attached to.
      {"dogs in front of cats.",
       "((lex dog) (pos N) (num pl) (SPANSTART 0) (SPANEND 1))"
       " ((lex \"in front of\") (pos PREP) (SPANSTART 1) (SPANEND 4))"
       " ((lex in) (pos PREP) (SPANSTART 1) (SPANEND 2))"
       " ((lex front) (pos N) (num sg) (SPANSTART 2) (SPANEND 3))"
       " ((lex of) (pos PREP) (SPANSTART 3) (SPANEND 4))"
       " ((lex cat) (pos N) (num pl) (SPANSTART 4) (SPANEND 5))"},
      // Words the analyser leaves alone still count; so do words too long
      // to be words.
      {"dogs \xc2\xa7 = cats",
       "((lex dog) (pos N) (num pl) (SPANSTART 0) (SPANEND 1))"
       " ((lex cat) (pos N) (num pl) (SPANSTART 3) (SPANEND 4))"},
      {"dogs " + std::string(300, 'x') + " cats",
       "((lex dog) (pos N) (num pl) (SPANSTART 0) (SPANEND 1))"
       " ((lex cat) (pos N) (num pl) (SPANSTART 2) (SPANEND 3))"},
      // Blanks around words do not count as words.
      {"  was   xyzzy ",
       "((lex be) (pos V) (vtype ser) (tense past) (pers 3) (num sg) (SPANSTART 0) (SPANEND 1))"
       " ((lex be) (pos V) (vtype ser) (tense past) (pers 1) (num sg) (SPANSTART 0) (SPANEND 1))"},
  };
  Client client(server->port());
  for (const auto& c : cases) EXPECT_EQ(c.reply, client.ask(c.request)) << c.request;
}

TEST(AnalyserSpans, OneWordLinesWithSpansOption) {
  ServerProcess server("analyse", {"--fst", morphtest::kAnalyser, "--tags", kTags, "--spans"});
  Client client(server.port());
  EXPECT_EQ("((lex dog) (pos N) (num pl) (SPANSTART 0) (SPANEND 1))", client.ask("dogs"));
}

TEST_F(Generator, SpanishForms) {
  ASSERT_TRUE(server->running());
  const Case cases[] = {
      {"((lex perro) (pos N) (gen m) (num pl))", "((lex perros))"},
      // As the engine sends it: upper case, features in any order, others
      // the table does not know.
      {"((LEX ROJO) (POS ADJ) (NUM SG) (GEN F) (FORM \"ROJA\"))", "((lex roja))"},
      {"((LEX DORMIR) (POS V) (TENSE PRES) (PERS 3) (NUM PL))", "((lex duermen))"},
      {"((lex dormir) (pos V) (tense past) (pers 3) (num sg))", "((lex durmió))"},
      {"((lex dormir) (pos V) (tense pres) (mood subj) (pers 3) (num pl))", "((lex duerman))"},
      {"((lex dormir) (pos V) (tense pp) (gen f) (num pl))", "((lex dormidas))"},
      {"((lex dormir) (pos V) (tense inf))", "((lex dormir))"},
      {"((lex ser) (pos V) (vtype ser) (tense past) (pers 3) (num sg))", "((lex fue))"},
      {"((lex el) (pos DET) (dtype def) (gen m) (num pl))", "((lex los))"},
      // Listed as common gender or invariable number.
      {"((lex grande) (pos ADJ) (gen f) (num sg))", "((lex grande))"},
      {"((lex crisis) (pos N) (gen f) (num pl))", "((lex crisis))"},
      // Non-ASCII capitals as the engine's upper case gives them.
      {"((LEX NIÑO) (POS N) (GEN M) (NUM PL))", "((lex niños))"},
      {"((LEX NIñO) (POS N) (GEN M) (NUM PL))", "((lex niños))"},
      {"((lex en) (pos PREP))", "((lex en))"},
      // Nothing to generate.
      {"((lex xyzzy) (pos N) (gen m) (num pl))", "()"},
      {"((lex perro) (pos INTERJ))", "()"},
      {"((lex perro))", "()"},
      {"((pos N) (num pl))", "()"},
  };
  Client client(server->port());
  for (const Case& c : cases) EXPECT_EQ(c.reply, client.ask(c.request)) << c.request;
}

TEST_F(Generator, MalformedRequestsKeepTheConnection) {
  const char* const bad[] = {"((lex perro", "hello", "()", ")(", "((lex (*or* a b)) (pos N))",
                             "\"unfinished", "#| open comment", "", "((lex \"a\\\"b\") (pos N))"};
  Client client(server->port());
  for (const char* request : bad) {
    EXPECT_EQ("()", client.ask(request)) << request;
    EXPECT_EQ("((lex perros))", client.ask("((lex perro) (pos N) (gen m) (num pl))")) << request;
  }
}

TEST_F(Analyser, ManyConnectionsAtOnce) {
  const int n = 40;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < n; ++i) {
    clients.push_back(std::make_unique<Client>(server->port()));
    ASSERT_TRUE(clients.back()->connected());
  }
  // Every client has a request in flight before any reads; odd ones send
  // three lines in one go.
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(clients[i]->send(i % 2 ? "dogs\nchildren\nxyzzy\n" : "children\n"));
  for (int i = n - 1; i >= 0; --i) {
    if (i % 2) {
      EXPECT_EQ("((lex dog) (pos N) (num pl))", clients[i]->readLine()) << i;
      EXPECT_EQ("((lex child) (pos N) (num pl))", clients[i]->readLine()) << i;
      EXPECT_EQ("()", clients[i]->readLine()) << i;
    } else {
      EXPECT_EQ("((lex child) (pos N) (num pl))", clients[i]->readLine()) << i;
    }
  }
  // Clients on threads of their own, asking in turn.
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      Client c(server->port());
      for (int k = 0; k < 50; ++k) good[t] += c.ask("was") == "((lex be) (pos V) (vtype ser) (tense past) (pers 3) (num sg)) ((lex be) (pos V) (vtype ser) (tense past) (pers 1) (num sg))";
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(50, good[t]) << t;
}

TEST_F(Analyser, OverlongLineClosesOnlyItsConnection) {
  Client other(server->port());
  ASSERT_EQ("((lex dog) (pos N) (num pl))", other.ask("dogs"));
  // Without a line end, and with one after it in the same piece.
  for (const std::string& text : {std::string(70000, 'a'), std::string(66000, 'b') + "\ndogs\n"}) {
    Client client(server->port());
    client.send(text);
    EXPECT_EQ("<closed>", client.readLine());
  }
  // A line of exactly the limit is still a request.
  Client client(server->port());
  EXPECT_EQ("()", client.ask(std::string(65536, 'c')));
  EXPECT_EQ("((lex dog) (pos N) (num pl))", other.ask("dogs"));
}

TEST_F(Analyser, ClientsThatVanishDoNotHarmTheServer) {
  for (int i = 0; i < 20; ++i) {
    Client gone(server->port());
    // Many requests, then away without reading a reply: the server's sends
    // hit a closed connection.
    std::string many;
    for (int k = 0; k < 2000; ++k) many += "children\n";
    gone.send(many);
  }
  // A client that stops sending half-way through a line.
  {
    Client half(server->port());
    half.send("chil");
    shutdown(half.fd(), SHUT_WR);
    EXPECT_EQ("<closed>", half.readLine());
  }
  // One that sends its last line and closes its side: still answered.
  {
    Client last(server->port());
    last.send("dogs\n");
    shutdown(last.fd(), SHUT_WR);
    EXPECT_EQ("((lex dog) (pos N) (num pl))", last.readLine());
    EXPECT_EQ("<closed>", last.readLine());
  }
  Client client(server->port());
  EXPECT_EQ("((lex dog) (pos N) (num pl))", client.ask("dogs"));
  // Bytes that are not UTF-8 are no request for a word, but no harm.
  EXPECT_EQ("()", client.ask("\xff\xfe\x80"));
  EXPECT_EQ("((lex dog) (pos N) (num pl))", client.ask("dogs"));
}

TEST(MorphServer, IdleConnectionsAreClosed) {
  ServerProcess server("analyse",
                       {"--fst", morphtest::kAnalyser, "--tags", kTags, "--idle-timeout", "1"});
  Client idle(server.port());
  Client busy(server.port());
  ASSERT_EQ("((lex dog) (pos N) (num pl))", busy.ask("dogs"));
  EXPECT_EQ("<closed>", idle.readLine());
  Client fresh(server.port());
  EXPECT_EQ("((lex dog) (pos N) (num pl))", fresh.ask("dogs"));
}

TEST(MorphServer, TermStopsItCleanly) {
  ServerProcess server("generate", {"--fst", morphtest::kGenerator, "--tags", kTags});
  Client client(server.port());
  ASSERT_EQ("((lex perros))", client.ask("((lex perro) (pos N) (gen m) (num pl))"));
  EXPECT_EQ(0, server.stop());
  EXPECT_EQ("<closed>", client.readLine());
  EXPECT_EQ("", server.errors());
}

TEST(MorphServer, CommandLineFaults) {
  const std::string bin = std::string(REFINE_BIN_DIR) + "/morph-server";
  testsupport::TempDir dir;
  const std::string badTable = dir.write("bad.tags", "n pos N\npl num\n");
  struct Bad {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"morph-server"}, 2, "usage: morph-server"},
      {{"morph-server", "translate", "--fst", "x"}, 2, "the mode must be analyse or generate"},
      {{"morph-server", "analyse"}, 2, "--fst is required"},
      {{"morph-server", "analyse", "--fst", morphtest::kAnalyser, "--port", "70000"}, 2,
       "--port needs a number"},
      {{"morph-server", "analyse", "--fst", morphtest::kAnalyser, "--bogus"}, 2,
       "unknown argument \"--bogus\""},
      {{"morph-server", "analyse", "--fst", dir.file("none.bin"), "--tags", kTags}, 1,
       "none.bin: No such file or directory"},
      {{"morph-server", "analyse", "--fst", kTags, "--tags", kTags}, 1,
       "eng-spa.tags: not a compiled lttoolbox transducer"},
      {{"morph-server", "analyse", "--fst", morphtest::kAnalyser, "--tags", badTable}, 1,
       "bad.tags:2: expected TAG FEATURE VALUE, found 2 fields"},
      {{"morph-server", "analyse", "--fst", morphtest::kAnalyser, "--tags", kTags, "--host",
        "localhost"},
       1, "a numeric address is expected"},
  };
  for (const Bad& c : cases) {
    auto r = testsupport::RunProgram(bin, c.args);
    EXPECT_EQ(c.status, r.status) << c.args.back();
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ("", r.out) << c.args.back();
  }
}

}  // namespace
