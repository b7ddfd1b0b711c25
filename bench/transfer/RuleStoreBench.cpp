// bench/transfer/RuleStoreBench.cpp
// Loading the test grammar into the engine's rule store; loading the
// real-size lexicon through the engine's commands (loadgra into an empty
// engine, reloadgra over itself, loadgra after clearall, loadlex); and
// loading the entries of words from the lexicon file index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/SharedData.h"
#include "transfer/engine/TransferEngine.h"

namespace {

using benchsupport::SharedLexicon;

// Swallows the progress dots of the index while it lives.
class QuietOutput {
 public:
  QuietOutput() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
  ~QuietOutput() { std::cout.rdbuf(old_); }

 private:
  std::ostringstream sink_;
  std::streambuf* old_;
};

void BM_LoadTestGrammar(benchmark::State& state) {
  int rules = 0;
  for (auto _ : state) {
    TransferEngine e;
    rules = e.loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
    rules += e.loadRuleFile(REFINE_TEST_DATA "/lexicon.trf");
    benchmark::DoNotOptimize(rules);
  }
  state.counters["rules"] = rules;
}
BENCHMARK(BM_LoadTestGrammar)->Unit(benchmark::kMicrosecond);

bool Readable(const std::string& file) { return std::ifstream(file).good(); }

// Times one engine command on the shared lexicon in a fresh engine, after
// `setup` commands that are not timed; making and destroying the engine are
// not timed either. `counter` is set to what `count` reads off the engine.
template <typename Count>
void TimeCommand(benchmark::State& state, const std::vector<std::string>& setup,
                 const std::string& command, const char* counter, Count count) {
  const std::string file = SharedLexicon();
  if (!Readable(file)) {
    state.SkipWithError("en-es-lexicon.trf not found");
    return;
  }
  double value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<TransferEngine>();
    {
      QuietOutput quiet;
      for (const std::string& c : setup) e->processCommand(c + " " + file);
    }
    state.ResumeTiming();
    {
      QuietOutput quiet;
      e->processCommand(command + " " + file);
    }
    value = static_cast<double>(count(*e));
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.counters[counter] = value;
}

std::size_t Rules(const TransferEngine& e) { return e.rules.size(); }

// "loadgra" of the shared lexicon into an empty engine.
void BM_LoadgraSharedLexicon(benchmark::State& state) {
  TimeCommand(state, {}, "loadgra", "rules", Rules);
}
BENCHMARK(BM_LoadgraSharedLexicon)->Unit(benchmark::kMillisecond);

// "reloadgra" of the shared lexicon over the same file already loaded: every
// rule is replaced by itself. The argument is the number of reloads before
// the one timed: the first reload takes down the rules of a text read
// before, later ones hand them on without reading the text again.
void BM_ReloadgraSharedLexiconOverItself(benchmark::State& state) {
  std::vector<std::string> setup = {"loadgra"};
  setup.resize(1 + static_cast<std::size_t>(state.range(0)), "reloadgra");
  TimeCommand(state, setup, "reloadgra", "rules", Rules);
}
BENCHMARK(BM_ReloadgraSharedLexiconOverItself)
    ->ArgName("earlier_reloads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// "loadgra" of the shared lexicon into an engine that held it and was
// emptied by "clearall" (which takes an argument it ignores): what a run
// does when it writes both rule files anew.
void BM_LoadgraSharedLexiconAfterClearall(benchmark::State& state) {
  TimeCommand(state, {"loadgra", "clearall"}, "loadgra", "rules", Rules);
}
BENCHMARK(BM_LoadgraSharedLexiconAfterClearall)->Unit(benchmark::kMillisecond);

// "loadlex" of the shared lexicon: the line-based index, without parsing.
void BM_LoadlexSharedLexicon(benchmark::State& state) {
  TimeCommand(state, {}, "loadlex", "categories",
              [](const TransferEngine& e) { return e.poslexicondb.size(); });
}
BENCHMARK(BM_LoadlexSharedLexicon)->Unit(benchmark::kMillisecond);

void BM_IndexSharedLexicon(benchmark::State& state) {
  const std::string file = SharedLexicon();
  int entries = 0;
  for (auto _ : state) {
    TransferEngine e;
    QuietOutput quiet;
    entries = e.loadLexiconFile(file);
    if (entries == 0) {
      state.SkipWithError("en-es-lexicon.trf not found");
      return;
    }
  }
  state.counters["entries"] = entries;
}
BENCHMARK(BM_IndexSharedLexicon)->Unit(benchmark::kMillisecond);

// Looks up every 25th head word of the index: each lookup parses and stores
// that word's entries. The store is emptied and the index restored between
// iterations, outside the timing.
void BM_LookUpIndexedWords(benchmark::State& state) {
  TransferEngine e;
  {
    QuietOutput quiet;
    if (e.loadLexiconFile(SharedLexicon()) == 0) {
      state.SkipWithError("en-es-lexicon.trf not found");
      return;
    }
  }
  std::vector<std::pair<std::string, std::string>> words;
  std::size_t i = 0;
  for (const auto& entry : e.lexiconfiledb)
    if (i++ % 25 == 0) words.push_back(entry);
  std::size_t rules = 0;
  for (auto _ : state) {
    for (const auto& w : words) benchmark::DoNotOptimize(e.loadIndexedEntries(w.first));
    state.PauseTiming();
    rules = e.rules.size();
    e.rules.clear();
    e.parsegroups.clear();
    e.srclexicon.clear();
    e.rulefinder.clear();
    e.rulelookup.clear();
    e.ruleids.clear();
    for (const auto& w : words) e.lexiconfiledb[w.first] = w.second;
    state.ResumeTiming();
  }
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["rules"] = static_cast<double>(rules);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_LookUpIndexedWords)->Unit(benchmark::kMillisecond);

}  // namespace
