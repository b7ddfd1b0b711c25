// bench/transfer/TransferBench.cpp
// The transfer search on a grammar built to be ambiguous: every bracketing of
// the sentence is a parse, every binary node has three rules (keep, swap,
// keep with an inserted word), and the words come from the real-size
// lexicon, many with several entries. Two cases per sentence length: all
// translations wanted, and nothing translating (the last word's entries are
// on the fail list), which searches every tree, rule and word choice.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/support/SharedData.h"
#include "transfer/engine/TransferEngine.h"

namespace {

const char* const kWords[] = {"the",   "old",   "man",  "sees", "a",
                              "small", "house", "near", "the",  "city"};

std::string AmbiguousGrammar() {
  std::ostringstream g;
  const char* const kTargets[] = {"[S S]", "[S S]", "[S \"y\" S]"};
  const char* const kAlign[] = {"(X1::Y1)\n(X2::Y2)", "(X1::Y2)\n(X2::Y1)", "(X1::Y1)\n(X2::Y3)"};
  for (int r = 0; r < 3; ++r)
    g << "{S," << r + 1 << "}\nS::S : [S S] -> " << kTargets[r] << "\n(\n"
      << kAlign[r] << "\n((x0 head) = (x2 form))\n((x0 first) = (x1 first))\n"
      << "((y0 head) = (x0 head))\n)\n\n";
  int id = 4;
  for (const char* cat : {"N", "ADJ", "V", "DET", "ADV", "PREP", "PRON", "CONJ", "UNK"})
    g << "{S," << id++ << "}\nS::S : [" << cat << "] -> [" << cat << "]\n(\n(X1::Y1)\n"
      << "((x0 first) = (x1 form))\n((x0 form) = (x1 form))\n)\n\n";
  return g.str();
}

class Engine {
 public:
  Engine() {
    e.loadLexiconFile(benchsupport::SharedLexicon());
    e.addNewRule(AmbiguousGrammar());
    e.findalltrans = true;
  }

  // Parses the first n words; with `failLast`, every entry of the last word
  // goes on the fail list.
  void parse(int n, bool failLast) {
    std::string sentence;
    for (int i = 0; i < n; ++i) sentence += std::string(i ? " " : "") + kWords[i];
    e.rulefaillist.clear();
    e.parse(sentence);
    if (!failLast) return;
    for (const auto& c : e.constituents)
      if (c->arcs.empty() && c->start == n - 1 && c->type.compare(0, 4, "LIT-") != 0)
        for (unsigned r : e.parsegroups[c->lexrule]->trules)
          e.rulefaillist.insert(e.rules[r]->ruleid);
  }

  TransferEngine e;
};

void Transfer(benchmark::State& state, bool failLast) {
  Engine engine;
  TransferEngine& e = engine.e;
  const int n = static_cast<int>(state.range(0));
  engine.parse(n, failLast);
  std::vector<std::string> translations;
  int produced = 0;
  for (auto _ : state) {
    produced = e.transfer(e.topparse, translations);
    benchmark::DoNotOptimize(produced);
  }
  state.counters["words"] = n;
  state.counters["parses"] = e.countParses(e.topparse);
  state.counters["translations"] = produced;
}

void BM_TransferAllTranslations(benchmark::State& state) { Transfer(state, false); }
BENCHMARK(BM_TransferAllTranslations)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

void BM_TransferNothingTranslates(benchmark::State& state) { Transfer(state, true); }
BENCHMARK(BM_TransferNothingTranslates)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

}  // namespace
