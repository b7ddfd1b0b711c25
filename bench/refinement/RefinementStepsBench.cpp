// bench/refinement/RefinementStepsBench.cpp
// The steps every refinement of a run repeats, at real size: writing the
// whole lexicon of the rule collection, and the engine loading it again
// (reload over the loaded rules, or load after clearing everything).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/support/SharedData.h"
#include "bridge/DavuEngine.h"
#include "refinement/Refiner.h"
#include "rules/KalRuleCollection.h"

namespace {

// The shared lexicon as the rule-file phase leaves it: read into a
// collection and written as its numbered copy.
struct Fixture {
  Fixture() {
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    run.RC.AddFromFile(benchsupport::SharedLexicon());
    run.RC.AssignIDsToNonIDRules();
    std::cout.rdbuf(old);
    run.WriteRuleFile(file, true);
  }
  ~Fixture() { std::remove(file.c_str()); }
  Refiner run;
  std::string file = "/tmp/refine-steps-bench-lexicon.trf";
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_WriteWholeLexicon(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.run.WriteRuleFile(f.file, true);
}
BENCHMARK(BM_WriteWholeLexicon)->Unit(benchmark::kMillisecond);

// ReLoadLex, after a lexical refinement.
void BM_ReloadWholeLexicon(benchmark::State& state) {
  Fixture& f = Shared();
  std::ostringstream quiet;
  std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
  DavuEngine engine("/nonexistent/init.txt");
  engine.LoadLex(f.file.c_str());
  for (auto _ : state) {
    engine.ReLoadLex(f.file.c_str());
    quiet.str("");
  }
  std::cout.rdbuf(old);
}
BENCHMARK(BM_ReloadWholeLexicon)->Unit(benchmark::kMillisecond);

// RemoveAllLoadRules and LoadLex, after a refinement of both kinds.
void BM_ClearAndLoadWholeLexicon(benchmark::State& state) {
  Fixture& f = Shared();
  std::ostringstream quiet;
  std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
  DavuEngine engine("/nonexistent/init.txt");
  for (auto _ : state) {
    engine.RemoveAllLoadRules();
    engine.LoadLex(f.file.c_str());
    quiet.str("");
  }
  std::cout.rdbuf(old);
}
BENCHMARK(BM_ClearAndLoadWholeLexicon)->Unit(benchmark::kMillisecond);

}  // namespace
