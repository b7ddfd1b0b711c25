// transfer/lm/tools/lmScore.cpp
// lm-score [--logdomain] INDEX MODEL [TEXT]: the language-model score of
// every line of TEXT (standard input without it), one per line with six
// digits after the decimal point, as the engine's stringProb gives it. The
// counts and the speed of the scoring go to the error stream.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "transfer/lm/LanguageModel.h"

namespace {

int usage() {
  std::cerr << "usage: lm-score [--logdomain] INDEX MODEL [TEXT]" << std::endl;
  return 2;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long wordsOf(const std::string& line) {
  long n = 0;
  bool inWord = false;
  for (char c : line) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (!space && !inWord) ++n;
    inWord = !space;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  bool logdomain = false;
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--logdomain") == 0) {
    logdomain = true;
    ++at;
  }
  if (argc - at < 2 || argc - at > 3) return usage();
  for (int i = at; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0') return usage();

  LanguageModel lm;
  {
    // The model's own report of its size is not a score.
    std::streambuf* out = std::cout.rdbuf(std::cerr.rdbuf());
    const bool loaded = lm.load(argv[at], argv[at + 1]);
    std::cout.rdbuf(out);
    if (!loaded) return 1;
  }
  std::ifstream file;
  if (argc - at == 3) {
    file.open(argv[at + 2]);
    if (!file) {
      std::cerr << "lm-score: cannot open " << argv[at + 2] << std::endl;
      return 1;
    }
  }
  std::istream& in = argc - at == 3 ? static_cast<std::istream&>(file) : std::cin;

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  long lines = 0, words = 0;
  const double started = cpuSeconds();
  for (std::string line; std::getline(in, line);) {
    ++lines;
    words += wordsOf(line);
    std::printf("%.6f\n", static_cast<double>(lm.stringProb(line, logdomain)));
  }
  const double seconds = cpuSeconds() - started;
  if (std::fflush(stdout) != 0) {
    std::cerr << "lm-score: cannot write the scores" << std::endl;
    return 1;
  }
  std::cerr << lines << " lines, " << words << " words, "
            << static_cast<long long>(seconds > 0 ? static_cast<double>(words) / seconds : 0.0)
            << " words/s" << std::endl;
  return in.bad() ? 1 : 0;
}
