// tests/transfer/engine/EngineObjectTest.cpp
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

namespace {

// Prints a set in its sorted order as "{a,b}". out.size() > 1 holds once anything follows the
// brace, so the first element gets no comma and an empty set prints "{}".
std::string Join(const std::set<std::string>& s) {
  std::string out = "{";
  for (const std::string& x : s) out += (out.size() > 1 ? "," : "") + x;
  return out + "}";
}

// Every setting of the engine except `openclass`, one per line.
std::string Settings(const TransferEngine& e) {
  // boolalpha makes bool members print as true or false, while numeric members such as
  // normalizecase and debug print as numbers. utools, an owning pointer, is printed only as set or
  // null, and openclass is left out and checked by the tests on its own.
  std::ostringstream os;
  os << std::boolalpha << "normalizecase " << e.normalizecase << "\nutf8 " << e.utf8 << "\nutools "
     << (e.utools ? "set" : "null") << "\nunkpolicy " << e.unkpolicy << "\nalwaysdomorph "
     << e.alwaysdomorph << "\nchecklexicon " << e.checklexicon << "\ncompoundsonly "
     << e.compoundsonly << "\ntopNode " << Join(e.topNode) << "\nusefirstset " << e.usefirstset
     << "\nskipsort " << e.skipsort << "\nnoskip " << e.noskip << "\nsortrules " << e.sortrules
     << "\nparsebeam " << e.parsebeam << "\nparseprune " << e.parseprune << "\nxferprune "
     << e.xferprune << "\nlexprune " << e.lexprune << "\nlexlimit " << e.lexlimit
     << "\nlexcombolimit " << e.lexcombolimit << "\ntranslimit " << e.translimit << "\nparselimit "
     << e.parselimit << "\ntransferlimit " << e.transferlimit << "\nuselimits " << e.uselimits
     << "\nlengthlimit " << e.lengthlimit << "\nfindalltrans " << e.findalltrans << "\nshowtrace "
     << e.showtrace << "\nincludesource " << e.includesource << "\nsgmloutput " << e.sgmloutput
     << "\nsgmlsysid " << e.sgmlsysid << "\nsgmldocid " << e.sgmldocid << "\nsrclangname "
     << e.srclangname << "\ntgtlangname " << e.tgtlangname << "\nallowedpartials "
     << Join(e.allowedpartials) << "\ntoprule " << e.toprule << "\ntracktime " << e.tracktime
     << "\ntranstype " << e.transtype << "\nlatticebeam " << e.latticebeam << "\nlatticedups "
     << e.latticedups << "\ngzip " << e.gzip << "\nlogdomain " << e.logdomain << "\nlmWeight "
     << e.lmWeight << "\nruleWeight " << e.ruleWeight << "\nuselm " << e.uselm << "\nusearcscores "
     << e.usearcscores << "\nrandomscores " << e.randomscores << "\noverwritedups "
     << e.overwritedups << "\nmorphtype " << e.morphtype << "\nbyfs " << e.byfs << "\nmorphinited "
     << e.morph.inited << "\ngenmorphinited " << e.genmorph.inited << "\ndebug " << e.debug
     << "\nparsedebug " << e.parsedebug << "\ntraversedebug " << e.traversedebug
     << "\ntransferdebug " << e.transferdebug << "\nfsdebug " << e.fsdebug << "\nfilldebug "
     << e.filldebug << "\nstepdebug " << e.stepdebug << "\nminimaldebug " << e.minimaldebug
     << "\nenginedebug " << e.enginedebug << "\nattemptdebug " << e.attemptdebug << "\ndecodedebug "
     << e.decodedebug << "\nlmdebug " << e.lmdebug << "\n";
  return os.str();
}

// The whole settings text is compared at once, so a changed default shows as one differing line.
TEST(TransferEngine, NewEngineHasTheDocumentedDefaults) {
  const std::string expected =
      "normalizecase 0\n"
      "utf8 false\n"
      "utools null\n"
      "unkpolicy *copy*\n"
      "alwaysdomorph true\n"
      "checklexicon true\n"
      "compoundsonly false\n"
      "topNode {S}\n"
      "usefirstset false\n"
      "skipsort false\n"
      "noskip true\n"
      "sortrules false\n"
      "parsebeam 0\n"
      "parseprune 0\n"
      "xferprune 0\n"
      "lexprune 0\n"
      "lexlimit 100000\n"
      "lexcombolimit 100000\n"
      "translimit 100000\n"
      "parselimit 100000\n"
      "transferlimit 100000\n"
      "uselimits false\n"
      "lengthlimit 0\n"
      "findalltrans false\n"
      "showtrace 0\n"
      "includesource false\n"
      "sgmloutput false\n"
      "sgmlsysid DAVU\n"
      "sgmldocid document\n"
      "srclangname srclang\n"
      "tgtlangname tgtlang\n"
      "allowedpartials {}\n"
      "toprule \n"
      "tracktime false\n"
      "transtype 0\n"
      "latticebeam 0\n"
      "latticedups false\n"
      "gzip false\n"
      "logdomain false\n"
      "lmWeight 1\n"
      "ruleWeight 0\n"
      "uselm false\n"
      "usearcscores false\n"
      "randomscores false\n"
      "overwritedups false\n"
      "morphtype 0\n"
      "byfs false\n"
      "morphinited false\n"
      "genmorphinited false\n"
      "debug 0\n"
      "parsedebug false\n"
      "traversedebug false\n"
      "transferdebug false\n"
      "fsdebug false\n"
      "filldebug false\n"
      "stepdebug false\n"
      "minimaldebug false\n"
      "enginedebug false\n"
      "attemptdebug false\n"
      "decodedebug false\n"
      "lmdebug false\n";
  TransferEngine e;
  EXPECT_EQ(expected, Settings(e));
  EXPECT_TRUE(e.openclass.empty());
  // Checked as numbers as well, since the stream's default precision would print a value very
  // close to 1 as "1".
  EXPECT_EQ(1.0, e.lmWeight);
  EXPECT_EQ(0.0, e.ruleWeight);

  // Counters and per-sentence state start defined.
  EXPECT_EQ(0, e.fromtotal);
  // The five per-source counters are summed, so a single check covers them all.
  EXPECT_EQ(0, e.fromgrammar + e.fromlexicon + e.fromunknown + e.frommorph + e.fromcompounds);
  EXPECT_EQ(-1, e.topparse);
  EXPECT_EQ(0, e.src_sentence_length);
  EXPECT_FALSE(e.addedliterals);
  // No rules, groups or chart before anything is loaded or parsed.
  EXPECT_TRUE(e.rules.empty() && e.parsegroups.empty() && e.constituents.empty());
  EXPECT_FALSE(e.latticeout);
}

// An engine with something in every store, chart and cache, and every
// setting moved off its default.
class FilledEngine : public ::testing::Test {
 protected:
  // Every setting set here differs from its default, so a reset of any of them changes the
  // Settings text.
  void SetUp() override {
    e.normalizecase = 1;
    e.utf8 = true;
    // utools now owns a UnicodeTools object, which Settings prints as "set".
    e.utools = std::make_unique<UnicodeTools>();
    e.unkpolicy = "*delete*";
    e.topNode = {"NP", "S"};
    e.allowedpartials = {"NP"};
    e.sgmlsysid = "SYS";
    e.lmWeight = 0.5;
    e.transtype = TransferEngine::LATTICE;
    e.debug = 1;
    e.parsedebug = true;
    e.openclass = {"N", "V"};

    // Three empty rules and one empty group, with totalrules set to match. The index entries below
    // name these rules and groups by number.
    for (int i = 0; i < 3; ++i) e.rules.push_back(std::make_unique<TRule>());
    e.parsegroups.push_back(std::make_unique<ParseGroup>());
    e.rulefinder["NP"] = {0};
    e.srclexicon["DOG"] = {1};
    e.ruleids["NP"] = {0, 7};
    e.rulelookup["NP,0"] = 0;
    e.literals = {"DE"};
    e.nonterms = {"NP"};
    e.first["NP"] = {"DET"};
    e.curfirst["S"] = {"S", "NP"};
    e.totalrules = 3;
    e.contextscores["NP S"] = 0.25;
    e.lexiconfiledb["DOG"] = "{N,1}\nN::N |: [\"dog\"] -> [\"perro\"]\n";
    e.idsrcword["N,1"] = "DOG";
    e.poslexicondb["N"] = {"DOG"};

    // Chart state: two constituents and one arc, both constituents on the agenda, and topparse
    // pointing at the second.
    e.constituents.push_back(std::make_unique<Constituent>());
    e.constituents.push_back(std::make_unique<Constituent>());
    e.arcs.push_back(std::make_unique<Arc>());
    e.agenda = {0, 1};
    e.treefs["0"] = UKernel::FStruc(UKernel::Symbol("X0"));
    e.tmpnodefs[3] = UKernel::FStruc();
    e.topparse = 1;
    e.unknowns["XYZ"] = 1;
    // One default-constructed sentence structure, so sentfss has size 1.
    e.sentfss.emplace_back();
    e.fromtotal = 9;

    // One entry each in the rule watch, fail and filter lists, plus one rule built from an
    // analysis and one cached analysis.
    e.rulewatches = {"NP,0"};
    e.rulefaillist = {"NP,7"};
    e.rulefilters["NP,0"] = 1;
    e.morphtrans = {"N::N |: [\"dog\"] -> [\"perro\"]"};
    e.morphcache["DOGS"] = "((LEX DOG))";

    e.chunkset = {"0 1 DOG"};
    // operator[] creates the "0 1" beam before the arc is appended to it.
    e.rangeBeams["0 1"].push_back(std::make_unique<LatticeArc>());
    e.LatticeArcs.push_back(std::make_unique<LatticeArc>());
    e.probCache["DOG"] = -2.0;
    // One language-model position entry, which clearall must leave in place.
    e.lm.lmpos.set("DOG", {12});
    e.lm.lmloaded["DOG 1"];  // a block known to be absent
  }

  TransferEngine e;
};

TEST_F(FilledEngine, ClearDeletesOnlyTheChart) {
  // The settings text is taken before clear, so any setting clear changes shows as a difference.
  const std::string settings = Settings(e);
  e.clear();
  EXPECT_TRUE(e.constituents.empty());
  EXPECT_TRUE(e.arcs.empty());
  EXPECT_TRUE(e.agenda.empty());
  EXPECT_TRUE(e.treefs.empty());
  EXPECT_TRUE(e.tmpnodefs.empty());

  EXPECT_EQ(settings, Settings(e));
  // The rule store, the open classes, the unknown-word counts and the rules built from analyses
  // all survive clear.
  EXPECT_EQ(3u, e.rules.size());
  EXPECT_EQ(1u, e.parsegroups.size());
  EXPECT_EQ(1u, e.rulelookup.size());
  EXPECT_EQ(2u, e.openclass.size());
  EXPECT_EQ(1u, e.unknowns.size());
  EXPECT_EQ(1u, e.morphtrans.size());
}

TEST_F(FilledEngine, ClearallEmptiesTheStoreAndKeepsSettingsAndCaches) {
  // Taken before clearall, for the comparison after it.
  const std::string settings = Settings(e);
  e.clearall();

  EXPECT_TRUE(e.constituents.empty() && e.arcs.empty() && e.agenda.empty());
  EXPECT_TRUE(e.treefs.empty() && e.tmpnodefs.empty());
  // Every rule store, index and rule list is emptied, open classes and unknowns included.
  EXPECT_TRUE(e.rules.empty());
  EXPECT_TRUE(e.parsegroups.empty());
  EXPECT_TRUE(e.rulefinder.empty());
  EXPECT_TRUE(e.srclexicon.empty());
  EXPECT_TRUE(e.ruleids.empty());
  EXPECT_TRUE(e.rulelookup.empty());
  EXPECT_TRUE(e.literals.empty());
  EXPECT_TRUE(e.nonterms.empty());
  EXPECT_TRUE(e.first.empty());
  EXPECT_TRUE(e.curfirst.empty());
  EXPECT_TRUE(e.lexiconfiledb.empty());
  EXPECT_TRUE(e.idsrcword.empty());
  EXPECT_TRUE(e.poslexicondb.empty());
  EXPECT_TRUE(e.openclass.empty());
  EXPECT_TRUE(e.unknowns.empty());
  EXPECT_TRUE(e.rulewatches.empty());
  EXPECT_TRUE(e.rulefaillist.empty());
  EXPECT_TRUE(e.rulefilters.empty());
  EXPECT_TRUE(e.chunkset.empty());
  // The rules built from analyses are gone with the store, so a reloaded
  // store gets them again.
  EXPECT_TRUE(e.morphtrans.empty());

  EXPECT_EQ(settings, Settings(e));
  EXPECT_EQ(std::set<std::string>({"NP", "S"}), e.topNode);
  // The context scores, the morphology cache, the sentence structures, the counters, the lattice
  // data and the language-model caches all survive clearall.
  EXPECT_EQ(1u, e.contextscores.size());
  EXPECT_EQ(1u, e.morphcache.size());
  EXPECT_EQ(1u, e.sentfss.size());
  EXPECT_EQ(9, e.fromtotal);
  EXPECT_EQ(1u, e.rangeBeams.size());
  EXPECT_EQ(1u, e.LatticeArcs.size());
  EXPECT_EQ(1u, e.probCache.size());
  EXPECT_EQ(1u, e.lm.lmpos.size());
  EXPECT_EQ(1u, e.lm.lmloaded.size());
  // What is left (the arcs of the lattices among it) goes with the engine;
  // the leak checker of the sanitizer build sees to that.
}

// The engine closes the morphology connections it holds when it goes,
// whichever mode the analysis client is in.
TEST(TransferEngine, DestructionClosesTheServerConnections) {
  // Each mode gets fresh socket pairs. The engine is handed one end of each, and the test keeps
  // the other.
  for (TransferEngine::morphtypes mode : {TransferEngine::SERVER, TransferEngine::WHOLESENT}) {
    int analysis[2], generation[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, analysis));
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, generation));
    {
      TransferEngine e;
      e.morph.inited = true;
      e.morph.socket = analysis[0];
      e.morphtype = mode;
      e.genmorph.inited = true;
      e.genmorph.socket = generation[0];
    }
    // recv on a stream socket returns 0 once its peer end is closed. MSG_DONTWAIT makes an end
    // that is still open return -1 at once instead of blocking the test.
    char c;
    EXPECT_EQ(0, recv(analysis[1], &c, 1, MSG_DONTWAIT))
        << "analysis connection left open, mode " << mode;
    EXPECT_EQ(0, recv(generation[1], &c, 1, MSG_DONTWAIT))
        << "generation connection left open, mode " << mode;
    // The test closes only its own ends; the engine's ends were handed to it.
    close(analysis[1]);
    close(generation[1]);
  }
}

}  // namespace
