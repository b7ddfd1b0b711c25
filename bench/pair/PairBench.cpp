// bench/pair/PairBench.cpp
// The English-to-Spanish pair on the Debian FAQ (one sentence per line),
// side by side in one run with the shallow-transfer system Apertium on the
// same file. The pair runs through its front door (examples/en-es/translate:
// both morphology servers, the engine, segmentation); Apertium through
// `apertium -u eng-spa`. Each is a child process; its CPU time and peak
// memory are those of the child and every process it waited for.
//
// Reported per system: words per CPU-second and peak memory (the largest
// process); for the pair also the share of sentences with a complete parse
// and transfer of every piece, by length; for both the share of word tokens
// translated rather than copied: a source word (letters only, two or more)
// counts as copied when the same word appears in the translation of its
// line; once over all words and once over the words without a capital
// (leaving out names). 30 sentences drawn with a fixed seed are written beside both
// translations to pair-sample.txt in the working directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Faq() {
  const char* dir = std::getenv("REFINE_SHARED_DATA");
  return std::string(dir ? dir : REFINE_SHARED_DATA) + "/en-sentences.txt";
}

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Run {
  bool ok = false;
  double cpu = 0;     // seconds, user + system
  double peakMb = 0;  // largest process
};

// Runs argv with standard input and output redirected, and waits for it.
Run RunChild(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Run run;
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0) _exit(127);
    dup2(i, 0);
    dup2(o, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Lower-cased runs of letters (ASCII letters and UTF-8 bytes) of a line.
std::vector<std::string> LetterWords(const std::string& line) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalpha(c) || c >= 0x80) {
      w += static_cast<char>(std::tolower(c));
    } else {
      if (!w.empty()) out.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// Source words of two or more letters, and how many of them come out as
// they went in.
// With lowerOnly, words written with a capital in the source (names, and the
// first word of a sentence) are left out.
void CountCopied(const std::vector<std::string>& src, const std::vector<std::string>& tgt,
                 bool lowerOnly, double& words, double& copied) {
  words = copied = 0;
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::vector<std::string> out = LetterWords(i < tgt.size() ? tgt[i] : "");
    std::set<std::string> seen(out.begin(), out.end());
    std::istringstream in(src[i]);
    for (std::string token; in >> token;) {
      if (lowerOnly && std::isupper(static_cast<unsigned char>(token[0]))) continue;
      for (const std::string& w : LetterWords(token)) {
        if (w.size() < 2) continue;
        ++words;
        copied += seen.count(w) ? 1 : 0;
      }
    }
  }
}

void BM_EnEsFaqBesideApertium(benchmark::State& state) {
  const std::string faq = Faq();
  const std::vector<std::string> src = Lines(faq);
  if (src.empty()) {
    state.SkipWithError(("cannot read " + faq).c_str());
    return;
  }
  double words = 0;
  for (const std::string& l : src) words += static_cast<double>(Words(l).size());
  const std::string dir = "pair-bench";
  mkdir(dir.c_str(), 0755);
  const std::string pairOut = dir + "/pair.txt", pairStats = dir + "/pair.stats";
  const std::string apOut = dir + "/apertium.txt";

  // REFINE_BIN_DIR, when set, names another folder with the engine and the
  // morphology server.
  const char* bindir = std::getenv("REFINE_BIN_DIR");
  Run pair, ap;
  for (auto _ : state) {
    pair = RunChild({"perl", PAIR_TRANSLATE, "--lines", "--stats", pairStats, faq, pairOut},
                    "/dev/null", dir + "/pair.log",
                    {{"REFINE_BIN_DIR", bindir ? bindir : PAIR_BIN_DIR}, {"PAIR_LEXICON", PAIR_LEXICON}});
    ap = RunChild({"apertium", "-u", "eng-spa"}, faq, apOut);
    state.SetIterationTime(pair.cpu + ap.cpu);
  }
  if (!pair.ok || !ap.ok) {
    state.SkipWithError(!pair.ok ? "the pair's translate failed (see pair-bench/pair.log)"
                                 : "apertium failed (is apertium-eng-spa installed?)");
    return;
  }

  // Complete parse and transfer by sentence length.
  double total[3] = {0, 0, 0}, full[3] = {0, 0, 0};
  for (const std::string& l : Lines(pairStats)) {
    std::istringstream in(l);
    int n = 0, f = 0;
    in >> n >> f;
    const int b = n <= 10 ? 0 : (n <= 20 ? 1 : 2);
    total[b] += 1;
    full[b] += f;
  }
  const std::vector<std::string> pairLines = Lines(pairOut), apLines = Lines(apOut);
  double pw, pc, aw, ac, plw, plc, alw, alc;
  CountCopied(src, pairLines, false, pw, pc);
  CountCopied(src, apLines, false, aw, ac);
  CountCopied(src, pairLines, true, plw, plc);
  CountCopied(src, apLines, true, alw, alc);

  state.counters["words"] = words;
  state.counters["pair_words_per_cpu_s"] = words / pair.cpu;
  state.counters["apertium_words_per_cpu_s"] = words / ap.cpu;
  state.counters["throughput_ratio"] = (words / pair.cpu) / (words / ap.cpu);
  state.counters["pair_peak_mb"] = pair.peakMb;
  state.counters["apertium_peak_mb"] = ap.peakMb;
  state.counters["pair_full_upto10"] = total[0] ? full[0] / total[0] : 0;
  state.counters["pair_full_11to20"] = total[1] ? full[1] / total[1] : 0;
  state.counters["pair_full_over20"] = total[2] ? full[2] / total[2] : 0;
  state.counters["pair_tokens_translated"] = pw ? 1 - pc / pw : 0;
  state.counters["apertium_tokens_translated"] = aw ? 1 - ac / aw : 0;
  state.counters["pair_lower_tokens_translated"] = plw ? 1 - plc / plw : 0;
  state.counters["apertium_lower_tokens_translated"] = alw ? 1 - alc / alw : 0;

  // 30 sentences of four words or more (not headings), drawn with a fixed seed.
  std::vector<std::size_t> pick;
  for (std::size_t i = 0; i < src.size(); ++i)
    if (Words(src[i]).size() >= 4) pick.push_back(i);
  std::mt19937 rng(25);
  std::shuffle(pick.begin(), pick.end(), rng);
  pick.resize(std::min<std::size_t>(30, pick.size()));
  std::sort(pick.begin(), pick.end());
  std::ofstream sample("pair-sample.txt");
  for (std::size_t i : pick) {
    sample << "EN:       " << src[i] << "\n";
    sample << "pair:     " << (i < pairLines.size() ? pairLines[i] : "") << "\n";
    sample << "Apertium: " << (i < apLines.size() ? apLines[i] : "") << "\n\n";
  }
  std::cout << "sentences by length (pair, complete): up to 10 words " << full[0] << "/" << total[0]
            << ", 11-20 " << full[1] << "/" << total[1] << ", longer " << full[2] << "/"
            << total[2] << "; 30 sentences beside Apertium's in pair-sample.txt\n";
}
BENCHMARK(BM_EnEsFaqBesideApertium)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
