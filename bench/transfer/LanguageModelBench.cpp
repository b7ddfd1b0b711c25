// bench/transfer/LanguageModelBench.cpp
// The n-gram model at real size: the English trigram model of the shared
// data, converted once per run into the engine's model and index files.
// Measures loading the index, scoring the lines of the English prose (cold:
// every block read from the file; warm: all from the cache), and decoding a
// lattice built over one real sentence of the prose.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/transfer/ArpaToModel.h"
#include "transfer/engine/TransferEngine.h"

namespace {

std::string Shared(const std::string& name) {
  const char* dir = std::getenv("REFINE_SHARED_DATA");
  return std::string(dir ? dir : REFINE_SHARED_DATA) + "/" + name;
}

// The converted model, made on first use and removed at exit.
struct ConvertedModel {
  std::string dir = "/tmp/refine-lm-bench-" + std::to_string(getpid());
  std::string model = dir + "/en-3gram.lm";
  std::string index = dir + "/en-3gram.idx";
  bool ok = false;
  ConvertedModel() {
    std::filesystem::create_directories(dir);
    std::string error;
    ok = benchsupport::ConvertArpa(Shared("en-3gram.arpa.gz"), model, index, error);
    if (!ok) std::cerr << "model conversion failed: " << error << std::endl;
  }
  ~ConvertedModel() { std::filesystem::remove_all(dir); }
};

const ConvertedModel& Model() {
  static const ConvertedModel m;
  return m;
}

class Silence {
 public:
  Silence() : out_(std::cout.rdbuf(sink_.rdbuf())), err_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~Silence() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }

 private:
  std::ostringstream sink_;
  std::streambuf* out_;
  std::streambuf* err_;
};

// Lines of the prose as the decoder would see target text: lower case,
// punctuation split off the words.
std::vector<std::string> ProseLines(std::size_t limit) {
  std::ifstream in(Shared("en-prose.txt"));
  std::vector<std::string> lines;
  for (std::string line; lines.size() < limit && std::getline(in, line);) {
    std::string text;
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      if (std::ispunct(u) && c != '\'' && c != '-') {
        text += ' ';
        text += c;
        text += ' ';
      } else {
        text += static_cast<char>(std::tolower(u));
      }
    }
    if (text.find_first_not_of(' ') != std::string::npos) lines.push_back(text);
  }
  return lines;
}

double WordCount(const std::vector<std::string>& lines) {
  double n = 0;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    for (std::string w; in >> w;) ++n;
  }
  return n;
}

void BM_LoadModelIndex(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  for (auto _ : state) {
    Silence quiet;
    TransferEngine e;
    e.loadLM(Model().index, Model().model);
    benchmark::DoNotOptimize(e.lm.lmpos.size());
  }
}
BENCHMARK(BM_LoadModelIndex)->Unit(benchmark::kMillisecond);

// A fresh engine scores 2000 lines of prose: every block is read once.
void BM_StringProbCold(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  const std::vector<std::string> lines = ProseLines(2000);
  double cached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<TransferEngine>();
    {
      Silence quiet;
      e->loadLM(Model().index, Model().model);
    }
    state.ResumeTiming();
    for (const std::string& l : lines) benchmark::DoNotOptimize(e->stringProb(l));
    cached = static_cast<double>(e->lm.lmprob.size());
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.counters["words_per_s"] = benchmark::Counter(
      WordCount(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ngrams_cached"] = cached;
}
BENCHMARK(BM_StringProbCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same lines again: every n-gram from the cache.
void BM_StringProbWarm(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  const std::vector<std::string> lines = ProseLines(2000);
  TransferEngine e;
  {
    Silence quiet;
    e.loadLM(Model().index, Model().model);
  }
  for (const std::string& l : lines) e.stringProb(l);
  for (auto _ : state)
    for (const std::string& l : lines) benchmark::DoNotOptimize(e.stringProb(l));
  state.counters["words_per_s"] = benchmark::Counter(
      WordCount(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StringProbWarm)->Unit(benchmark::kMillisecond);

// A lattice over a real sentence of 15 or more words: for every span of one
// to three words the words themselves and the words in reverse order.
std::string SentenceLattice(std::size_t& words) {
  std::vector<std::string> sentence;
  for (const std::string& l : ProseLines(5000)) {
    std::istringstream in(l);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    if (w.size() >= 15 && w.size() <= 25) {
      sentence = w;
      break;
    }
  }
  words = sentence.size();
  std::string lattice = "(\n";
  for (std::size_t i = 0; i < sentence.size(); ++i)
    for (std::size_t n = 1; n <= 3 && i + n <= sentence.size(); ++n) {
      std::string forward, backward;
      for (std::size_t k = 0; k < n; ++k) {
        forward += (k ? " " : "") + sentence[i + k];
        backward += (k ? " " : "") + sentence[i + n - 1 - k];
      }
      const std::string span = std::to_string(i) + " " + std::to_string(i + n - 1);
      lattice += "(" + span + " \"" + forward + "\" 1 \"" + forward + "\")\n";
      if (n > 1) lattice += "(" + span + " \"" + backward + "\" 1 \"" + forward + "\")\n";
    }
  return lattice + ")\n";
}

void BM_DecodeSentenceLattice(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  std::size_t words = 0;
  const std::string file = Model().dir + "/sentence.ltc";
  {
    std::ofstream out(file);
    out << SentenceLattice(words);
  }
  TransferEngine e;
  e.latticebeam = static_cast<unsigned>(state.range(0));
  {
    Silence quiet;
    e.loadLM(Model().index, Model().model);
  }
  for (auto _ : state) {
    Silence quiet;
    e.decodeLattice(file, Model().dir + "/sentence.out");
  }
  state.counters["words"] = static_cast<double>(words);
  std::ifstream decoded(Model().dir + "/sentence.out");
  double output = 0;
  for (std::string w; decoded >> w;) ++output;
  state.counters["output_words"] = output;  // the covering sequence found
}
BENCHMARK(BM_DecodeSentenceLattice)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
