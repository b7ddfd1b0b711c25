// bench/transfer/PipelineBench.cpp
// The whole translation pipeline on real-size English prose: lookup through
// the lexicon file index, parsing with the test grammar, transfer, target
// assembly and partial translation where a line has no complete
// translation. Reports words per CPU-second and the peak memory of the
// process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/SharedData.h"
#include "transfer/engine/TransferEngine.h"

namespace {

std::string Prose() {
  const char* dir = std::getenv("REFINE_SHARED_DATA");
  return std::string(dir ? dir : REFINE_SHARED_DATA) + "/en-prose.txt";
}

double WordsIn(const std::string& file) {
  std::ifstream in(file);
  double words = 0;
  for (std::string w; in >> w;) ++words;
  return words;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The engine's progress and partial-translation messages are not measured.
class Silence {
 public:
  Silence() : out_(std::cout.rdbuf(sink_.rdbuf())), err_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~Silence() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  void drain() { sink_.str(""); }

 private:
  std::ostringstream sink_;
  std::streambuf* out_;
  std::streambuf* err_;
};

std::string ScratchOutput() {
  return "/tmp/refine-pipeline-bench-" + std::to_string(getpid()) + ".out";
}

void Load(TransferEngine& e) {
  e.loadRuleFile(REFINE_TEST_DATA "/grammar.trf");
  e.loadLexiconFile(benchsupport::SharedLexicon());
}

// As a user runs it: a fresh engine indexes the lexicon and translates the
// file once; every lexical entry is parsed on its first use.
void BM_TranslateProseColdEngine(benchmark::State& state) {
  const std::string prose = Prose();
  const std::string out = ScratchOutput();
  const double words = WordsIn(prose);
  int sentences = 0;
  for (auto _ : state) {
    Silence quiet;
    TransferEngine e;
    Load(e);
    std::vector<std::string> translations;
    sentences = e.translatefile(prose, out, translations);
  }
  std::remove(out.c_str());
  state.counters["sentences"] = sentences;
  state.counters["words_per_cpu_s"] = benchmark::Counter(
      words * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_TranslateProseColdEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file again on an engine that has loaded its entries already.
void BM_TranslateProseWarmEngine(benchmark::State& state) {
  const std::string prose = Prose();
  const std::string out = ScratchOutput();
  const double words = WordsIn(prose);
  Silence quiet;
  TransferEngine e;
  Load(e);
  std::vector<std::string> translations;
  e.translatefile(prose, out, translations);
  for (auto _ : state) {
    quiet.drain();
    benchmark::DoNotOptimize(e.translatefile(prose, out, translations));
  }
  std::remove(out.c_str());
  state.counters["words_per_cpu_s"] = benchmark::Counter(
      words * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_TranslateProseWarmEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
