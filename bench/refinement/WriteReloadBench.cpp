// bench/refinement/WriteReloadBench.cpp
// The cost every refinement pays at real size: the whole lexicon (or lexicon
// and grammar) written as a new rule file, reloaded into the engine, and the
// sentence translated again to test it. Reloading replaces every entry, so
// the rule store's replacement cost dominates; a few iterations suffice.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/support/SharedData.h"
#include "bridge/DavuEngine.h"
#include "refinement/RefinementLoop.h"
#include "refinement/Refiner.h"
#include "refinement/RuleFileNames.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// Keeps the transcript off the terminal while it lives.
class Quiet {
 public:
  Quiet() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
  ~Quiet() { std::cout.rdbuf(old_); }

 private:
  std::ostringstream sink_;
  std::streambuf* old_;
};

struct Setup {
  Setup() {
    dir = std::filesystem::temp_directory_path() / "refine-bench-loop";
    std::filesystem::create_directories(dir);
    Quiet quiet;
    run.RC.AddFromFile(std::string(REFINE_TEST_DATA) + "/grammar.trf");
    run.RC.AddFromFile(benchsupport::SharedLexicon());
    run.sGivenLexFileName = (dir / "lexicon.trf").string();
    run.sGivenGramFileName = (dir / "grammar.trf").string();
    iv.SL = "the dog sleeps";
    iv.CTL = "el perro duerme";
    iv.TL = "la perro duerme";
    av.sRefinedLexFileName = RefinedRuleFileName(run.sGivenLexFileName, 1);
    av.sRefinedGraFileName = RefinedRuleFileName(run.sGivenGramFileName, 1);
    davu.SendCommand("normalizecase upper");
    run.WriteRuleFile(av.sRefinedGraFileName, false);
    run.WriteRuleFile(av.sRefinedLexFileName, true);
    davu.LoadGra(av.sRefinedGraFileName.c_str());
    davu.LoadLex(av.sRefinedLexFileName.c_str());
  }
  ~Setup() {
    Quiet quiet;
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  Refiner run;
  DavuEngine davu{"/dev/null"};
  InstanceValues iv;
  ActionValues av;
};

void BM_WriteLexicon(benchmark::State& state) {
  Setup s;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.run.WriteRuleFile(s.av.sRefinedLexFileName, true));
  state.counters["rules"] = static_cast<double>(s.davu.Engine().rules.size());
}
BENCHMARK(BM_WriteLexicon)->Unit(benchmark::kMillisecond);

void BM_WriteReloadTest(benchmark::State& state) {
  Setup s;
  RefinementLoop loop(s.run, s.davu);
  const auto what = static_cast<RefinementLoop::Written>(state.range(0));
  for (auto _ : state) {
    Quiet quiet;
    benchmark::DoNotOptimize(loop.WriteReloadTest(s.iv, s.av, what, ""));
  }
}
BENCHMARK(BM_WriteReloadTest)
    ->Arg(static_cast<int>(RefinementLoop::Written::Lexicon))
    ->Arg(static_cast<int>(RefinementLoop::Written::Both))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
