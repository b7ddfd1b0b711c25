// bench/transfer/SentenceLengthBench.cpp
// How translation time grows with the length of the sentence: sentences of
// 10, 100, 1,000 and 4,000 words made of the test grammar's own sentences,
// translated whole (a long sentence has no complete parse, so it is covered
// by its pieces), and the same sentences served as one lattice request,
// which translates every constituent of the chart. Each run reports the
// chart's size, so that the time per constituent can be compared across
// lengths: it should stay flat.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

namespace {

const std::string kData = std::string(REFINE_TEST_DATA) + "/../transfer/data/";

const char* const kWords[] = {"the", "dog",  "sees", "the", "cats", "the",
                              "red", "dog",  "sleeps", "the", "dogs", "sleep"};

std::vector<std::string> Sentence(int n) {
  std::vector<std::string> words;
  for (int i = 0; i < n; ++i) words.emplace_back(kWords[i % (sizeof kWords / sizeof *kWords)]);
  return words;
}

struct Engine {
  Engine() {
    e.loadRuleFile(kData + "search-grammar.trf");
    e.loadRuleFile(kData + "search-lexicon.trf");
  }
  TransferEngine e;
};

void BM_TranslateSentence(benchmark::State& state) {
  Engine m;
  const std::vector<std::string> words = Sentence(static_cast<int>(state.range(0)));
  std::string sentence;
  for (const std::string& w : words) sentence += w + " ";
  std::vector<std::string> translations;
  for (auto _ : state) {
    m.e.translate(sentence, translations);
    benchmark::DoNotOptimize(translations.data());
  }
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["constituents"] = static_cast<double>(m.e.constituents.size());
  state.counters["arcs"] = static_cast<double>(m.e.arcs.size());
  state.counters["per_constituent"] = benchmark::Counter(
      static_cast<double>(m.e.constituents.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TranslateSentence)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

void BM_LatticeRequest(benchmark::State& state) {
  Engine m;
  const std::vector<std::string> words = Sentence(static_cast<int>(state.range(0)));
  std::size_t constituents = 0;
  for (auto _ : state) {
    const std::string reply = m.e.memtReply(words);
    benchmark::DoNotOptimize(reply.data());
    state.PauseTiming();
    m.e.parse(words);
    constituents = m.e.constituents.size();
    state.ResumeTiming();
  }
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["constituents"] = static_cast<double>(constituents);
  state.counters["per_constituent"] = benchmark::Counter(
      static_cast<double>(constituents),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LatticeRequest)->Arg(10)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
