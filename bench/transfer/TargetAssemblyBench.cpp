// bench/transfer/TargetAssemblyBench.cpp
// Target words for a created leaf with the real-size lexicon loaded: the
// rules of the leaf's category in rule-index order, taken from the engine's
// per-category list or found by scanning and bubble-sorting every rule, and
// the whole lexical stage of a tree with one created ADJ leaf.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/SharedData.h"
#include "transfer/engine/TransferEngine.h"

namespace {

TransferEngine& Engine() {
  static TransferEngine* e = [] {
    auto* engine = new TransferEngine;
    engine->loadRuleFile(benchsupport::SharedLexicon());
    engine->addNewRule("{PAIR,1}\nPAIR::PAIR : [ADJ] -> [ADJ]\n(\n(X1::Y1)\n)\n");
    return engine;
  }();
  return *e;
}

// What a created leaf cost before the engine kept its lists: every rule
// scanned, the matches bubble-sorted by rule index.
std::vector<unsigned> ScanAndBubbleSort(const TransferEngine& e, const std::string& category) {
  std::vector<unsigned> list;
  for (unsigned n = 0; n < e.rules.size(); ++n)
    if (e.rules[n]->type != TRule::PHRASE && e.rules[n]->src_lhs == category) list.push_back(n);
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    for (std::size_t j = 0; j + 1 < list.size() - i; ++j)
      if (e.rules[list[j + 1]]->ruleindex < e.rules[list[j]]->ruleindex)
        std::swap(list[j], list[j + 1]);
  return list;
}

void BM_CreatedLeafRulesScanAndBubbleSort(benchmark::State& state, const std::string& category) {
  TransferEngine& e = Engine();
  for (auto _ : state) benchmark::DoNotOptimize(ScanAndBubbleSort(e, category));
  state.counters["rules"] = static_cast<double>(ScanAndBubbleSort(e, category).size());
}
BENCHMARK_CAPTURE(BM_CreatedLeafRulesScanAndBubbleSort, ADJ, std::string("ADJ"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CreatedLeafRulesScanAndBubbleSort, N, std::string("N"))
    ->Unit(benchmark::kMillisecond);

void BM_CreatedLeafRules(benchmark::State& state, const std::string& category) {
  TransferEngine& e = Engine();
  for (auto _ : state) benchmark::DoNotOptimize(e.createdLeafRules(category).data());
  state.counters["rules"] = static_cast<double>(e.createdLeafRules(category).size());
}
BENCHMARK_CAPTURE(BM_CreatedLeafRules, ADJ, std::string("ADJ"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CreatedLeafRules, N, std::string("N"))->Unit(benchmark::kMicrosecond);

// The first translation of a tree whose only leaf is a created ADJ: every
// ADJ entry's transfer equations run on the leaf's structure.
void BM_LexicalStageCreatedLeaf(benchmark::State& state) {
  TransferEngine& e = Engine();
  std::vector<std::string> translations, fstructs, traces, sources, prefixes{""};
  std::vector<std::vector<std::string>> wordfss;
  for (auto _ : state) {
    translations.clear();
    TransferCall call(0, translations, fstructs, wordfss, traces, sources, prefixes);
    auto top = std::make_unique<Constituent>();
    top->type = "PAIR";
    top->status = Constituent::INSERT;
    top->arcs.push_back(0);
    auto leaf = std::make_unique<Constituent>();
    leaf->type = "ADJ";
    leaf->status = Constituent::CREATE;
    auto arc = std::make_unique<Arc>();
    arc->rule = e.rulelookup.at("PAIR,1");
    arc->indices.push_back(1);
    call.tconstituents.push_back(std::move(top));
    call.tconstituents.push_back(std::move(leaf));
    call.tarcs.push_back(std::move(arc));
    call.tlex.push_back(1);
    e.lexicalStage(call);
    benchmark::DoNotOptimize(call.totalTranslations);
  }
}
BENCHMARK(BM_LexicalStageCreatedLeaf)->Unit(benchmark::kMicrosecond);

}  // namespace
