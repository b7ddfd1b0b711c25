// bench/transfer/LanguageModelBench.cpp
// The n-gram model at real size: the English trigram model of the shared
// data, converted once per run by lm-import into the engine's model and
// index files.
//
// Whole processes, side by side with a language-model toolkit (IRSTLM's
// compile-lm, which loads the ARPA model and computes the perplexity of a
// text): lm-import of the model, and lm-score of the FAQ (one sentence per
// line) with loading included. Their CPU time and peak memory are read from
// the finished child processes. In one process: loading the index, a first
// and a second pass over the FAQ, and decoding a lattice over one sentence.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/lm/ArpaImport.h"
#include "transfer/lm/LanguageModel.h"

namespace {

const char* const kPeer = "/usr/lib/irstlm/bin/compile-lm";

std::string Shared(const std::string& name) {
  const char* dir = std::getenv("REFINE_SHARED_DATA");
  return std::string(dir ? dir : REFINE_SHARED_DATA) + "/" + name;
}

// The model and the text, copied into a directory of this run (so that no
// program measured ever writes beside the shared data), and the model
// converted by the real converter. Removed at exit.
struct ConvertedModel {
  std::string dir = "/tmp/refine-lm-bench-" + std::to_string(getpid());
  std::string arpa = dir + "/en-3gram.arpa.gz";
  std::string text = dir + "/en-sentences.txt";
  std::string model = dir + "/en-3gram.lm";
  std::string index = dir + "/en-3gram.idx";
  bool ok = false;
  ConvertedModel() {
    std::filesystem::create_directories(dir);
    std::error_code failed;
    std::filesystem::copy_file(Shared("en-3gram.arpa.gz"), arpa, failed);
    if (!failed) std::filesystem::copy_file(Shared("en-sentences.txt"), text, failed);
    std::ostringstream notes;
    std::string error;
    ok = !failed && importArpa(arpa, index, model, notes, error);
    if (!ok) std::cerr << "model conversion failed: " << (failed ? failed.message() : error) << std::endl;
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

// What a finished child process cost.
struct ProcessCost {
  bool ok = false;
  double cpuSeconds = 0;  // user + system
  double peakMB = 0;      // largest resident set
};

// Runs a program with its output thrown away and waits for it.
ProcessCost Run(const std::vector<std::string>& args, const std::string& cwd) {
  ProcessCost cost;
  const pid_t pid = fork();
  if (pid < 0) return cost;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  cost.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return cost;
}

bool HavePeer() { return access(kPeer, X_OK) == 0; }

// Runs ours and, when installed, the toolkit's process once per iteration;
// the iteration time is our CPU time.
void SideBySide(benchmark::State& state, const std::vector<std::string>& ours,
                const std::vector<std::string>& peer) {
  if (!Model().ok) return state.SkipWithError("no model");
  const bool withPeer = HavePeer();
  double cpu = 0, peerCpu = 0, peak = 0, peerPeak = 0;
  for (auto _ : state) {
    const ProcessCost c = Run(ours, Model().dir);
    if (!c.ok) return state.SkipWithError("our program failed");
    state.SetIterationTime(c.cpuSeconds);
    cpu += c.cpuSeconds;
    peak = std::max(peak, c.peakMB);
    if (withPeer) {
      const ProcessCost p = Run(peer, Model().dir);
      if (!p.ok) return state.SkipWithError("the toolkit failed");
      peerCpu += p.cpuSeconds;
      peerPeak = std::max(peerPeak, p.peakMB);
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / n;
  state.counters["peak_MB"] = peak;
  if (withPeer) {
    state.counters["peer_cpu_s"] = peerCpu / n;
    state.counters["peer_peak_MB"] = peerPeak;
    state.counters["cpu_ratio"] = peerCpu > 0 ? cpu / peerCpu : 0;
  } else {
    state.SetLabel("no toolkit installed (tools/setup.sh installs irstlm)");
  }
}

// lm-import of the ARPA model; the toolkit reads the same model and scores
// an empty text (loading alone).
void BM_ImportModelProcess(benchmark::State& state) {
  const ConvertedModel& m = Model();
  const std::string empty = m.dir + "/empty.txt";
  std::ofstream(empty).close();
  SideBySide(state, {std::string(REFINE_BIN_DIR) + "/lm-import", m.arpa, m.dir + "/import.idx", m.dir + "/import.lm"},
             {kPeer, m.arpa, "--eval=" + empty});
}
BENCHMARK(BM_ImportModelProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// lm-score of the FAQ, loading included; the toolkit loads the ARPA model
// and scores the same text.
void BM_ScoreFaqProcess(benchmark::State& state) {
  const ConvertedModel& m = Model();
  SideBySide(state, {std::string(REFINE_BIN_DIR) + "/lm-score", m.index, m.model, m.text},
             {kPeer, m.arpa, "--eval=" + m.text});
}
BENCHMARK(BM_ScoreFaqProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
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
    LanguageModel lm;
    lm.load(Model().index, Model().model);
    benchmark::DoNotOptimize(lm.lmpos.size());
  }
}
BENCHMARK(BM_LoadModelIndex)->Unit(benchmark::kMillisecond);

// A fresh model scores the FAQ: every block it needs is walked once.
void BM_ScoreFaqFirstPass(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  const std::vector<std::string> lines = Lines(Model().text);
  double blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto lm = std::make_unique<LanguageModel>();
    {
      Silence quiet;
      lm->load(Model().index, Model().model);
    }
    state.ResumeTiming();
    for (const std::string& l : lines) benchmark::DoNotOptimize(lm->stringProb(l, false));
    blocks = static_cast<double>(lm->lmloaded.size());
    state.PauseTiming();
    lm.reset();
    state.ResumeTiming();
  }
  state.counters["words_per_s"] = benchmark::Counter(
      WordCount(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_ScoreFaqFirstPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The FAQ again in the same process: every block already found.
void BM_ScoreFaqSecondPass(benchmark::State& state) {
  if (!Model().ok) return state.SkipWithError("no model");
  const std::vector<std::string> lines = Lines(Model().text);
  LanguageModel lm;
  {
    Silence quiet;
    lm.load(Model().index, Model().model);
  }
  for (const std::string& l : lines) lm.stringProb(l, false);
  for (auto _ : state)
    for (const std::string& l : lines) benchmark::DoNotOptimize(lm.stringProb(l, false));
  state.counters["words_per_s"] = benchmark::Counter(
      WordCount(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScoreFaqSecondPass)->Unit(benchmark::kMillisecond);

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
