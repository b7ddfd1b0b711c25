// tests/transfer/rulefile/RuleTextCacheTest.cpp
// Reloading rule files whose rule texts were read before: the store must be
// the one reading every text again makes.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StoreSnapshot.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/rulefile/RuleTextCache.h"

namespace {

using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::TempDir;

TEST(RuleTextCache, CutsTextsOnlyWhereNoWordOrCommentIsOpen) {
  struct Case {
    const char* text;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      {"{N,1}\nA\n{N,2}\nB", {0, 8}},
      {"; head\n\n{N,1} x", {8}},
      {"{N,1}\r{N,2}\r\n{N,3}", {0, 6, 13}},
      {"{N,1} \"a\n{N,2}\"\n{N,3}", {0, 16}},      // a word over two lines
      {"{N,1} \"a\\\"\n{N,2}\"\n{N,3}", {0, 18}},  // \" inside a word
      {"{N,1} \\\"\n{N,2}", {0, 9}},               // \" outside a word
      {"{N,1} ; \"\n{N,2}", {0, 10}},              // a quote in a comment
      {"{N,1} ;x\r{N,2}", {0, 9}},                 // a comment ends at CR
      {"(topnode S)\n{N,1}", {}},                  // a directive first
      {"{N,1} 'lit\n{N,2}'", {}},                  // a literal may span lines
      {"{N,1} #| c\n{N,2} |#", {}},                // so may a block comment
      {"{N,1} \"open\n{N,2}", {}},                 // a word never closed
      {"{N,1} \"a\\b\"\n{N,2}", {}},               // a backslash the reader refuses
      {"no rule here", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleTextCache::rulePieces(c.text), c.starts) << c.text;
}

const char* kLexicon =
    "; a lexicon\n"
    "{N,1}\nN::N |: [\"house\"] -> [\"casa\"]\n(\n(x1::y1)\n((x0 num) = sg)\n)\n\n"
    "{N,2}\nN::N |: [\"house\"] -> [\"hogar\"]\n(\n(x1::y1)\n(*score* 0.5)\n)\n\n"
    "{N,3}\nN::N |: [\"dog\"] -> [\"perro\"]\n(\n(x1::y1)\n"
    "(*OR* (((x0 num) = sg)) (((x0 num) = pl)))\n((y0 gen) <= m)\n)\n\n"
    "{ADJ,1}\nADJ::ADJ |: [\"red\"] -> [\"rojo\"]\n(\n(x1::y1)\n((y0 gen) = (x0 gen))\n)";

// The same text with one entry changed, one gone and one new.
const char* kRefined =
    "; a lexicon\n"
    "{N,1}\nN::N |: [\"house\"] -> [\"casa\"]\n(\n(x1::y1)\n((x0 num) = sg)\n)\n\n"
    "{N,3}\nN::N |: [\"dog\"] -> [\"perro\"]\n(\n(x1::y1)\n"
    "(*OR* (((x0 num) = sg)) (((x0 num) = pl)))\n((y0 gen) <= m)\n)\n\n"
    "{N,4}\nN::N |: [\"cat\"] -> [\"gato\"]\n(\n(x1::y1)\n)\n\n"
    "{N,2}\nN::N |: [\"house\"] -> [\"hogar\"]\n(\n(x1::y1)\n((x0 num) = pl)\n)\n\n"
    "{ADJ,1}\nADJ::ADJ |: [\"red\"] -> [\"rojo\"]\n(\n(x1::y1)\n((y0 gen) = (x0 gen))\n)";

// An engine that reads every text afresh: adding rule text never goes
// through the cache.
void AddFresh(TransferEngine& e, const std::string& text) { e.addNewRule(text); }

TEST(RuleTextCache, ReloadsLeaveTheStoreThatReadingAfreshLeaves) {
  TempDir dir;
  const std::string grammar = ReadFile(REFINE_TEST_DATA "/grammar.trf");
  const std::string lexicon = dir.write("lexicon.trf", kLexicon);
  const std::string refined = dir.write("refined.trf", kRefined);

  TransferEngine cached;
  TransferEngine fresh;
  cached.loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
  cached.loadRuleFile(lexicon);
  AddFresh(fresh, grammar);
  AddFresh(fresh, kLexicon);
  EXPECT_EQ(Snapshot(cached), Snapshot(fresh));
  EXPECT_EQ(cached.ruletextcache.size(), 0u);  // texts read once are not taken down

  // Overwriting reloads of the same and of a changed text, then a load from
  // nothing as a refinement run does after changing grammar and lexicon.
  cached.overwritedups = fresh.overwritedups = true;
  for (const auto& [file, text] : {std::pair<std::string, std::string>{lexicon, kLexicon},
                                   {refined, kRefined},
                                   {lexicon, kLexicon}}) {
    cached.loadRuleFile(file);
    AddFresh(fresh, text);
    EXPECT_EQ(Snapshot(cached), Snapshot(fresh)) << file;
  }
  EXPECT_GT(cached.ruletextcache.size(), 4u);
  cached.clearall();
  fresh.clearall();
  cached.overwritedups = fresh.overwritedups = false;
  cached.loadRuleFile(refined);
  cached.loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
  AddFresh(fresh, kRefined);
  AddFresh(fresh, grammar);
  EXPECT_EQ(Snapshot(cached), Snapshot(fresh));
}

// What the reader's output depends on besides the text: the case policy. A
// text read under one policy is read again under another.
TEST(RuleTextCache, ANewCasePolicyReadsTextsAgain) {
  TempDir dir;
  const std::string lexicon = dir.write("lexicon.trf", kLexicon);
  TransferEngine cached;
  TransferEngine fresh;
  cached.loadRuleFile(lexicon);
  cached.clearall();
  cached.processCommand("normalizecase upper");
  fresh.processCommand("normalizecase upper");
  cached.loadRuleFile(lexicon);
  AddFresh(fresh, kLexicon);
  EXPECT_EQ(Snapshot(cached), Snapshot(fresh));
  EXPECT_EQ(cached.rules[0]->src_rhs[0], "HOUSE");
}

// Texts the cache must leave to the reader give what they gave before:
// rules without ID numbered from the store, and diagnostics naming the file
// and line, on every load.
TEST(RuleTextCache, TextsItCannotStandForAreReadWhole) {
  TempDir dir;
  const std::string withoutId = dir.write(
      "noid.trf", std::string(kLexicon) + "\nN::N |: [\"tree\"] -> [\"arbol\"]\n(\n(x1::y1)\n)\n");
  TransferEngine cached;
  TransferEngine fresh;
  for (int load = 0; load < 2; ++load) {
    StreamCapture err(std::cerr);  // the second load skips the known IDs
    cached.loadRuleFile(withoutId);
    AddFresh(fresh, ReadFile(withoutId));
    EXPECT_EQ(Snapshot(cached), Snapshot(fresh));
  }
  EXPECT_EQ(cached.rules.size(), 6u);  // the rule without ID came twice

  // Two rules on one line and, further on, a text that gives no rule: as
  // many rules as texts, but not one each. A later file with the first of
  // those texts must still give both its rules.
  const std::string twoOnALine =
      "{N,1}\nN::N |: [\"a\"] -> [\"b\"] () {N,2} N::N |: [\"c\"] -> [\"d\"] ()\n";
  const std::string last = "{N,4}\nN::N |: [\"g\"] -> [\"h\"] ()\n";
  TransferEngine unevenCached;
  TransferEngine unevenFresh;
  const std::string withGap = twoOnALine + "{N,3}\n" + last;
  for (const std::string& text : {withGap, withGap, twoOnALine + last}) {
    StreamCapture err(std::cerr);
    unevenCached.clearall();
    unevenFresh.clearall();
    unevenCached.loadRuleFile(dir.write("uneven.trf", text));
    AddFresh(unevenFresh, text);
    EXPECT_EQ(Snapshot(unevenCached), Snapshot(unevenFresh));
  }
  EXPECT_EQ(unevenCached.rules.size(), 3u);

  const std::string bad =
      dir.write("bad.trf", std::string(kLexicon) + "\n{N,7}\nN::N |: [\"x\"] [\"y\"]\n(\n)\n");
  TransferEngine e;
  std::vector<std::string> reports;
  for (int load = 0; load < 2; ++load) {
    StreamCapture err(std::cerr);
    e.clearall();
    e.loadRuleFile(bad);
    reports.push_back(err.text());
  }
  EXPECT_NE(reports[0].find("bad.trf"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(e.rules.size(), 4u);
}

}  // namespace
