// tests/transfer/net/MorphologyTest.cpp
// Word lookup through stand-in analysis and generation servers on loopback:
// entries and rules from analyses, the analysis cache, the whole-sentence
// mode, generation requests, the commands, and servers that misbehave.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/transfer/ChartDump.h"
#include "tests/transfer/StreamCapture.h"
#include "tests/transfer/net/LineServer.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/morphologyText.h"

namespace {

const std::string kData = std::string(REFINE_TEST_DATA) + "/../transfer/data";

// Answers from a table; "()" for any other request.
LineServer::Answer Table(std::map<std::string, std::string> replies) {
  return [replies](const std::string& request) {
    auto r = replies.find(request);
    return r == replies.end() ? std::string("()\n") : r->second;
  };
}

struct MorphEngine {
  explicit MorphEngine(int port) {
    e.normalizecase = 1;
    e.morph.timeoutms = 2000;
    EXPECT_GT(e.loadRuleFile(kData + "/morph-lexicon.trf"), 0);
    EXPECT_EQ(1, e.initMorphologyClient("127.0.0.1", port));
  }
  TransferEngine e;
};

// The chart; the numbers of invented unknown-word entries depend on how
// many came before and are left out.
std::string Seeded(const TransferEngine& e) {
  std::string text = DumpConstituents(e);
  for (std::size_t at; (at = text.find("[UNK,")) != std::string::npos;)
    text.erase(at + 4, text.find(']', at) - at - 4);
  return text;
}

TEST(Morphology, AnalysesBecomeConstituents) {
  struct Case {
    const char* word;
    const char* reply;
    const char* chart;
  } cases[] = {
      // A matching entry; the analysis is the register its equations run on.
      {"casas", "((lex casa) (pos n) (num pl))\n", "#0 N 0-1 'CASA' [N,1] paths: 0\n"},
      // Only the groups of the analysed category are tried.
      {"bancamos", "((lex banco) (pos v))\n", "#0 V 0-1 'BANCO' [V,1] paths: 0\n"},
      // A leading grave accent is no part of the stem.
      {"bancos", "((lex `banco) (pos n))\n", "#0 N 0-1 'BANCO' [N,2] paths: 0\n"},
      // The entry's equations fail on the analysis: the word is unknown.
      {"gatos", "((lex gato) (pos n) (num pl))\n", "#0 UNK 0-1 'GATOS' [UNK] paths: 0\n"},
      // A stem with only UNK entries gives no constituent.
      {"xyzs", "((lex xyz) (pos n))\n", "#0 UNK 0-1 'XYZS' [UNK] paths: 0\n"},
      // No analysis.
      {"qqq", "()\n", "#0 UNK 0-1 'QQQ' [UNK] paths: 0\n"},
      // Two analyses: both kept, in order.
      {"cosa", "((lex casa) (pos n) (num sg)) ((lex banco) (pos n))\n",
       "#0 N 0-1 'CASA' [N,1] paths: 0\n#1 N 0-1 'BANCO' [N,2] paths: 1\n"},
  };
  std::map<std::string, std::string> replies;
  for (const Case& c : cases) replies[TransferEngine().applyCasePolicy(c.word, 1)] = c.reply;
  LineServer server(Table(replies));
  MorphEngine m(server.port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    m.e.parse(c.word);
    EXPECT_EQ(c.chart, Seeded(m.e));
  }
}

TEST(Morphology, EachWordIsAskedOnceAndEachTranslationAddedOnce) {
  LineServer server(
      Table({{"CASAS", "((lex casa) (pos n) (num pl) (trans (*or* home \"ho\\\\me\")))\n"}}));
  MorphEngine m(server.port());
  const std::size_t before = m.e.rules.size();
  m.e.parse("casas qqq");
  const std::size_t after = m.e.rules.size();
  // The translations' rules, the backslash kept as a character of the word,
  // and the entry of the unknown word.
  ASSERT_EQ(before + 3, after);
  EXPECT_EQ(std::vector<std::string>({"HOME"}), m.e.rules[before]->tgt_rhs);
  EXPECT_EQ(std::vector<std::string>({"HO\\ME"}), m.e.rules[before + 1]->tgt_rhs);
  const std::string first = Seeded(m.e);

  m.e.parse("casas qqq casas");
  EXPECT_EQ(after, m.e.rules.size());
  EXPECT_EQ(std::vector<std::string>({"CASAS", "QQQ"}), server.requests());
  EXPECT_EQ("", m.e.morphcache["QQQ"]);
  // The cached analyses give the constituents the server's gave.
  m.e.parse("casas");
  // (the entries of the first word: the stem's own and the one made
  // from the first translation, whose group holds the second too)
  EXPECT_EQ(first.substr(0, first.find("#2 ")), Seeded(m.e));
  EXPECT_EQ("#0 N 0-1 'CASA' [N,1] paths: 0\n#1 N 0-1 'CASA' [N,5] paths: 1\n", Seeded(m.e));
  EXPECT_EQ(std::vector<std::string>({"CASAS", "QQQ"}), server.requests());
}

TEST(Morphology, WholeSentenceModeSplitsAndMatchesCompounds) {
  LineServer server(Table({{"the ice cream",
                            "((lex the) (pos det) (spanstart 0) (spanend 1))"
                            " ((lex ice) (pos n) (spanstart 1) (spanend 2))"
                            " ((lex cream) (pos n) (spanstart 2) (spanend 3))"
                            " ((lex junk) (pos n) (spanstart 2) (spanend 99999999))\n"}}));
  MorphEngine m(server.port());
  m.e.processCommand("parsebyfs on");
  StreamCapture err(std::cerr);
  m.e.parse("the ice cream  ");
  EXPECT_EQ(3, m.e.src_sentence_length);
  EXPECT_EQ(
      "#0 DET 0-1 'THE' [DET,1] paths: 0\n"
      // The stems are words of the sentence, so the full-form lookup finds
      // the compound too; the second comes from the analyses.
      "#1 N 1-3 'ICE_CREAM' [N,4] paths: 1\n"
      "#2 N 1-3 'ICE_CREAM' [N,4] paths: 2\n"
      "#3 UNK 2-3 'CREAM' [UNK] paths: 3\n",
      Seeded(m.e));
  EXPECT_NE(std::string::npos, err.text().find("Ignoring an analysis without a valid SPANSTART"));
  EXPECT_EQ(std::vector<std::string>({"the ice cream"}), server.requests());
}

TEST(Morphology, GenerationRequestInsertsLexAndPosOnlyWhenMissing) {
  TransferEngine e;
  e.normalizecase = 1;
  const auto plain = e.stringToFS("((num pl) (agr ((per 3))))");
  ASSERT_EQ(1u, plain.size());
  EXPECT_EQ("((POS N) (LEX CASA) (NUM PL) (AGR ((PER 3))))",
            e.generationRequest("casa", "n", plain[0]));
  const auto full = e.stringToFS("((lex casa) (pos n) (num pl))");
  EXPECT_EQ("((LEX CASA) (POS N) (NUM PL))", e.generationRequest("perro", "v", full[0]));
}

TEST(Morphology, GeneratedForms) {
  LineServer server(Table({{"((POS N) (LEX CASA) (NUM PL))", "((lex casas)) ((lex casitas))\n"}}));
  TransferEngine e;
  e.normalizecase = 1;
  EXPECT_TRUE(e.getGeneratedWord("casa", "n", e.stringToFS("((num pl))")[0]).empty());
  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", server.port()));
  const auto forms = e.getGeneratedWord("casa", "n", e.stringToFS("((num pl))")[0]);
  ASSERT_EQ(2u, forms.size());
  UKernel::Symbol lex;
  ASSERT_TRUE(forms[1].isAtomValue(UKernel::Path{UKernel::Symbol("LEX")}, lex));
  EXPECT_EQ("CASITAS", lex.read());
}

// Each request goes to the generation server once; a failed exchange is
// not remembered, and connecting a server (another, or the same again)
// forgets what the earlier one answered. So does the analysis client.
TEST(Morphology, RepliesAreCachedUntilAServerIsConnected) {
  LineServer first(Table({{"((POS N) (LEX CASA) (NUM PL))", "((lex casas))\n"}}));
  LineServer second(Table({{"((POS N) (LEX CASA) (NUM PL))", "((lex casitas))\n"}}));
  TransferEngine e;
  e.normalizecase = 1;
  const UKernel::FStruc pl = e.stringToFS("((num pl))")[0];
  const UKernel::Path lex{UKernel::Symbol("LEX")};
  auto generated = [&]() {
    std::string words;
    UKernel::Symbol value;
    for (const UKernel::FStruc& fs : e.getGeneratedWord("casa", "n", pl))
      if (fs.isAtomValue(lex, value)) words += value.read() + " ";
    return words;
  };
  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", first.port()));
  EXPECT_EQ("CASAS ", generated());
  EXPECT_EQ("CASAS ", generated());
  EXPECT_EQ("", e.getGeneratedWord("casa", "v", pl).empty() ? "" : "forms");
  EXPECT_EQ("", e.getGeneratedWord("casa", "v", pl).empty() ? "" : "forms");
  EXPECT_EQ(std::vector<std::string>({"((POS N) (LEX CASA) (NUM PL))",
                                      "((POS V) (LEX CASA) (NUM PL))"}),
            first.requests());

  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", second.port()));
  EXPECT_EQ("CASITAS ", generated());
  EXPECT_EQ(1u, second.requests().size());

  // A server that fails: nothing is cached, and the next server is asked.
  LineServer failing([](const std::string&) { return std::string(LineServer::kClose); });
  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", failing.port()));
  {
    StreamCapture err(std::cerr);
    EXPECT_EQ("", generated());
  }
  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", first.port()));
  EXPECT_EQ("CASAS ", generated());
  EXPECT_EQ(3u, first.requests().size());

  LineServer analysis(Table({{"CASAS", "((lex casa) (pos n) (num pl))\n"}}));
  MorphEngine m(analysis.port());
  m.e.parse("casas");
  ASSERT_EQ(1u, m.e.morphcache.count("CASAS"));
  LineServer other(Table({}));
  ASSERT_EQ(1, m.e.initMorphologyClient("127.0.0.1", other.port()));
  m.e.parse("casas");
  EXPECT_EQ(std::vector<std::string>({"CASAS"}), other.requests());
  EXPECT_EQ("", m.e.morphcache.at("CASAS"));
}

// A word of the category UNK (one word lookup invented) is written as its
// entry says, not sent to the generator, which knows no such category: the
// sentence gets its complete translation.
TEST(Morphology, UnknownWordsAreNotGenerated) {
  LineServer generation(Table({{"((POS N) (LEX HOUSE) )", "((lex houses))\n"}}));
  TransferEngine e;
  e.normalizecase = 1;
  e.topNode.insert("S");
  ASSERT_GT(e.addNewRule("{S,1}\nS::S [N UNK] -> [N UNK]\n((x1::y1) (x2::y2))\n"
                         "{N,1}\nN::N |: [\"casa\"] -> [\"house\"]\n((x1::y1))\n"),
            0);
  ASSERT_EQ(1, e.initGenMorphologyClient("127.0.0.1", generation.port()));
  std::vector<std::string> translations, traces;
  ASSERT_EQ(1, e.parse("casa xyzzy"));
  EXPECT_EQ(1, e.transfer(e.topparse, translations, traces));
  ASSERT_EQ(1u, translations.size());
  EXPECT_EQ("HOUSES XYZZY", translations[0]);
  EXPECT_EQ(std::vector<std::string>({"((POS N) (LEX HOUSE) )"}), generation.requests());
}

TEST(Morphology, Commands) {
  LineServer analysis(Table({{"casas", "((lex casa) (pos n))\n"},
                             {"casas rojas ", "((lex casa) (spanstart 0) (spanend 1))\n"}}));
  LineServer generation(Table({{"((POS N) (LEX CASA) (NUM PL))", "((lex casas))\n"}}));
  const std::string a = std::to_string(analysis.port());
  const std::string g = std::to_string(generation.port());
  const std::string closed = std::to_string(ClosedPort());
  TransferEngine e;
  e.normalizecase = 1;
  StreamCapture out(std::cout);
  StreamCapture err(std::cerr);
  for (const std::string& line : std::vector<std::string>{
           "morphserver 127.0.0.1", "domorph", "dogenmorph casa n", "domorph casas",
           "morphserver 127.0.0.1 " + a, "domorph casas nada", "parsebyfs on",
           "domorph casas rojas", "genmorphserver 127.0.0.1 " + closed,
           "genmorphserver 127.0.0.1 " + g, "dogenmorph casa n ((num pl))",
           "dogenmorph casa n nothing", "morphserver 127.0.0.1 " + closed})
    e.processCommand(line);
  EXPECT_EQ(
      "Too few arguments\nToo few arguments\nToo few arguments\n"
      "Init morph server on 127.0.0.1 port " +
          a +
          "\n Morphology connected\n"
          "Doing morphological analysis on casas\nX0: ((LEX CASA)\n     (POS N))\n"
          "Doing morphological analysis on nada\nNothing returned\n"
          "Setting do morphology by sentence to ON\n"
          "Doing morphological analysis on casas rojas \n"
          "Y0: ((LEX CASA)\n     (SPANSTART 0)\n     (SPANEND 1))\n"
          "Init gen morph server on 127.0.0.1 port " +
          closed +
          "\n"
          " PROBLEM connecting to generational morphology server 127.0.0.1 port " +
          closed +
          "\n"
          "  Generational Morphology NOT CONNECTED\n"
          "Init gen morph server on 127.0.0.1 port " +
          g +
          "\n Generational Morphology connected\n"
          "Doing morphological generation on ((num pl)) \nY0: ((LEX CASAS))\n"
          "Doing morphological generation on nothing \nNothing returned\n"
          "Init morph server on 127.0.0.1 port " +
          closed +
          "\n"
          " Problem connecting to morphology server 127.0.0.1 port " +
          closed + "\n",
      out.text());
  EXPECT_EQ(TransferEngine::WHOLESENT, e.morphtype);
  EXPECT_FALSE(e.morph.inited);
  EXPECT_TRUE(e.genmorph.inited);
  const std::string refused = "connect: Connection refused\n";
  const std::size_t first = err.text().find(refused);
  ASSERT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, err.text().find(refused, first + 1));
}

// A server that fails mid-exchange costs the word its analysis, never the
// engine: the failure is reported, the connection closed, and the word is
// not cached, so a server connected later is asked again.
TEST(Morphology, MisbehavingServers) {
  struct Case {
    const char* name;
    std::string reply;
    const char* message;
  } cases[] = {
      {"silent", LineServer::kSilent, "sent no line end within 300 ms"},
      {"closes", LineServer::kClose, "closed the connection before a line end"},
      {"overlong", std::string(5000, '(') + "\n", "sent more than 4096 bytes without a line end"},
      {"unfinished", "((lex casa) (pos n))", "sent no line end within 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineServer server([&](const std::string&) { return c.reply; });
    MorphEngine m(server.port());
    m.e.morph.timeoutms = 300;
    m.e.morph.replylimit = 4096;
    StreamCapture err(std::cerr);
    m.e.parse("casas");
    EXPECT_EQ("#0 UNK 0-1 'CASAS' [UNK] paths: 0\n", Seeded(m.e));
    EXPECT_EQ("morphology server " + std::string(c.message) +
                  "; request \"CASAS\" gets no answer and the connection is closed\n",
              err.text());
    EXPECT_FALSE(m.e.morph.inited);
    EXPECT_EQ(TransferEngine::OFF, m.e.morphtype);
    EXPECT_EQ(0u, m.e.morphcache.count("CASAS"));
  }
}

// Analyses follow the case policy: under every policy an analysis meets
// the lexicon's entries, and a disjunctive translation read back from the
// cache (the second "casas") gives what the server's reply gave.
TEST(Morphology, AnalysesFollowTheCasePolicy) {
  struct Case {
    int policy;
    const char* reply;
    const char* chart;
  } cases[] = {
      // Under the policy that leaves text alone, the server's own case.
      {0, "((lex casa) (pos N) (num pl) (trans (*or* home house)))\n",
       "#0 N 0-1 'casa' [N,1] paths: 0\n#1 N 0-1 'casa' [N,5] paths: 1\n"
       "#2 N 1-2 'casa' [N,1] paths: 2\n#3 N 1-2 'casa' [N,5] paths: 3\n"},
      {1, "((lex casa) (pos n) (num pl) (trans (*or* home house)))\n",
       "#0 N 0-1 'CASA' [N,1] paths: 0\n#1 N 0-1 'CASA' [N,5] paths: 1\n"
       "#2 N 1-2 'CASA' [N,1] paths: 2\n#3 N 1-2 'CASA' [N,5] paths: 3\n"},
      {2, "((LEX CASA) (POS N) (NUM PL) (TRANS (*or* HOME HOUSE)))\n",
       "#0 n 0-1 'casa' [n,1] paths: 0\n#1 n 0-1 'casa' [n,5] paths: 1\n"
       "#2 n 1-2 'casa' [n,1] paths: 2\n#3 n 1-2 'casa' [n,5] paths: 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    LineServer server([&](const std::string&) { return std::string(c.reply); });
    TransferEngine e;
    e.normalizecase = c.policy;
    e.morph.timeoutms = 2000;
    ASSERT_GT(e.loadRuleFile(kData + "/morph-lexicon.trf"), 0);
    ASSERT_EQ(1, e.initMorphologyClient("127.0.0.1", server.port()));
    const std::size_t before = e.rules.size();
    StreamCapture err(std::cerr);
    e.parse("casas casas");
    EXPECT_EQ("", err.text());
    EXPECT_EQ(c.chart, Seeded(e));
    // One rule per translation, added once.
    ASSERT_EQ(before + 2, e.rules.size());
    EXPECT_EQ(std::vector<std::string>({e.applyCasePolicy("home")}), e.rules[before]->tgt_rhs);
    EXPECT_EQ(std::vector<std::string>({e.applyCasePolicy("house")}),
              e.rules[before + 1]->tgt_rhs);
    EXPECT_EQ(1u, server.requests().size());
  }
}

// Rule text made from an analysis says what the analysis says and nothing
// more: a category must be a plain symbol, and stems and translations are
// quoted whatever they hold.
TEST(Morphology, AnalysesCannotAddRulesOfTheirOwn) {
  LineServer server(Table({
      {"DOGZ",
       "((lex dogz) (pos \"N::N |: [\\\"ZAP\\\"] -> [\\\"HACKED\\\"] ;\") (trans perro))\n"},
      {"CATZ", "((lex \"a\\\"] -> [\\\"x\\\"] ;\\\\\") (pos n) (trans \"b\\\\\\\" ;)\"))\n"},
  }));
  MorphEngine m(server.port());
  const std::size_t before = m.e.rules.size();
  StreamCapture err(std::cerr);
  m.e.parse("dogz");
  EXPECT_EQ(0u, m.e.srclexicon.count("ZAP"));
  EXPECT_EQ(
      "Ignoring an analysis of DOGZ whose pos is not a plain category: X0: ((LEX DOGZ)\n"
      "     (POS \"N::N |: [\\\"ZAP\\\"] -> [\\\"HACKED\\\"] ;\")\n"
      "     (TRANS PERRO))\n",
      err.text());
  // Only the unknown word's own entry.
  ASSERT_EQ(before + 1, m.e.rules.size());
  EXPECT_EQ(std::vector<std::string>({"DOGZ"}), m.e.rules[before]->src_rhs);

  m.e.parse("catz");
  ASSERT_EQ(before + 2, m.e.rules.size());
  const TRule& made = *m.e.rules[before + 1];
  EXPECT_EQ("N", made.src_lhs);
  EXPECT_EQ(std::vector<std::string>({"A\"] -> [\"X\"] ;\\"}), made.src_rhs);
  // The translation loses its double quotes, nothing else.
  EXPECT_EQ(std::vector<std::string>({"B\\ ;)"}), made.tgt_rhs);
}

TEST(Morphology, RepliesAreCutToTheirFirstThousandStructures) {
  std::string reply;
  for (int i = 0; i < 1500; ++i) reply += "((lex casa) (pos n)) ";
  LineServer server(Table({{"CASAS", reply + "\n"}}));
  MorphEngine m(server.port());
  StreamCapture err(std::cerr);
  m.e.parse("casas");
  EXPECT_EQ(1000u, m.e.constituents.size());
  EXPECT_EQ(
      "Taking only the first 1000 structures of the reply to \"CASAS\"; the rest is dropped\n",
      err.text());
  // The cut text is what is cached.
  EXPECT_EQ(1000u, m.e.morphcache["CASAS"].size() / std::string("((lex casa) (pos n)) ").size());
}

TEST(Morphology, CuttingCountsWholeStructuresOnly) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string cut;
  } cases[] = {
      {"((a 1)) ((a 2))\n", 2, "((a 1)) ((a 2))\n"},
      {"((a 1)) ((a 2)) ((a 3))\n", 3, "((a 1)) ((a 2))\n"},
      // Parentheses inside quoted words and comments do not count.
      {"((a \"(\\\")\")) ; ((b 1))\n((a 2)) #| ( |# ((a 3))", 3,
       "((a \"(\\\")\")) ; ((b 1))\n((a 2))\n"},
      {"((a 1)) ((a", 1, "((a 1)) ((a"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.count, morphology::cutStructures(text, 2));
    EXPECT_EQ(c.cut, text);
  }
}

TEST(Morphology, UnresolvableHostIsReportedNotFatal) {
  TransferEngine e;
  StreamCapture err(std::cerr);
  EXPECT_EQ(0, e.initMorphologyClient("no-such-host.invalid", 4000));
  EXPECT_EQ(0, e.initGenMorphologyClient("no-such-host.invalid", 4000));
  EXPECT_EQ(0u, err.text().find("gethostbyname: "));
  EXPECT_FALSE(e.morph.inited);
  EXPECT_FALSE(e.genmorph.inited);
}

}  // namespace
