// bench/refinement/RefineRunDriver.cpp
// Measures whole refinement runs at real size. Generates correction logs of
// every refining kind against the shared lexicon and a small grammar that
// parses their sentences, runs the refine program over them, and reports the
// run's time and the time of each correction taken from the transcript.
//
//   refine_run_driver [-n COUNT] [-o DIR] [-r PATH-TO-refine] [-c on|off|both] [-k]
//
// COUNT logs (default 1000) are written under DIR (default a new temporary
// folder), with the grammar, a copy of the lexicon, the initialisation file
// and dirs.txt; -k keeps DIR afterwards. The transcript goes to
// DIR/refine-run.txt. -c chooses whether refine runs with its regression
// check and report (on, the default) or without (off); both runs it without
// and then with them on the same logs and reports the ratio of their
// processor times and what the check cost per refinement over the run.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/SharedData.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  std::string sl;
  std::string tl;
};

// Single-word entries of the three categories whose source word has no other
// entry in the lexicon and whose words are plain lower-case letters, so that
// each generated sentence has exactly one translation.
struct Words {
  std::vector<Entry> adj, n, v;
};

bool ReadWords(const std::string& lexicon, Words& out) {
  std::ifstream in(lexicon);
  if (!in) return false;
  const std::regex header(R"(^(\w+)::\w+ \|: \[(.*)\] -> \[(.*)\]\s*$)");
  const std::regex single(R"re(^"([a-z]+)"$)re");
  std::map<std::string, int> slCount;
  std::vector<std::pair<std::string, Entry>> candidates;
  std::string line;
  std::smatch m, w, t;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, header)) continue;
    const std::string cat = m[1], sl = m[2], tl = m[3];
    ++slCount[sl];
    if ((cat == "ADJ" || cat == "N" || cat == "V") && std::regex_match(sl, w, single) &&
        std::regex_match(tl, t, single))
      candidates.push_back({cat, {w[1], t[1]}});
  }
  for (const auto& [cat, e] : candidates) {
    if (slCount["\"" + e.sl + "\""] != 1) continue;
    (cat == "ADJ" ? out.adj : cat == "N" ? out.n : out.v).push_back(e);
  }
  return !out.adj.empty() && !out.n.empty() && !out.v.empty();
}

const char* const kGrammar =
    "{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n(X1::Y1)\n(X2::Y2)\n)\n\n"
    "{NP,1}\nNP::NP : [N] -> [N]\n(\n(X1::Y1)\n)\n\n"
    "{NP,2}\nNP::NP : [ADJ N] -> [N ADJ]\n(\n(X1::Y2)\n(X2::Y1)\n)\n\n"
    "{VP,1}\nVP::VP : [V] -> [V]\n(\n(X1::Y1)\n)\n";

const std::string kSep = "------------------------------------------------\n";

// One log for the sentence "adj n v", translated "n' adj' v'"; `kind`
// chooses the correction.
std::string MakeLog(int kind, const Entry& a, const Entry& n, const Entry& v, const Entry& other) {
  const std::string sl = a.sl + " " + n.sl + " " + v.sl;
  const std::string tl = n.tl + " " + a.tl + " " + v.tl;
  std::string blocks, ctl;
  switch (kind) {
    case 0:  // edit the adjective into a word its entry does not have
      blocks = kSep + "Current Word Edited\n\"" + a.tl + "\" \"" + other.tl +
               "\"\n----------\nClueWord: " + n.tl + " " + n.sl + "\n" + kSep;
      ctl = n.tl + " " + other.tl + " " + v.tl;
      break;
    case 1:  // delete the adjective
      blocks = kSep + "Move to Trash\n\"" + a.tl + "\"\n";
      ctl = n.tl + " " + v.tl;
      break;
    case 2:  // move the adjective before the noun
      ctl = a.tl + " " + n.tl + " " + v.tl;
      blocks = kSep + "Word has moved\nBefore: " + tl + " *\nAfter: " + ctl + " *\n";
      break;
    default: {  // add a word before the adjective, aligned to it for kind 4
      ctl = n.tl + " muy " + a.tl + " " + v.tl;
      blocks = kSep + "New word created\n\"muy\"\n" + kSep + "Word has moved\nBefore: " + tl +
               " *\nAfter: " + ctl + " *\n";
      if (kind == 4) blocks += kSep + "Manual alignment change\n\"" + a.sl + "\" \"muy\"\n";
      break;
    }
  }
  return "Emendo correction log\nuser = bench\nsubmit = FIX TRANSLATION\nsl = " + sl +
         "\ntl1 = " + tl + "\ntl1-al = ((1,2),(2,1),(3,3))\nSource sentence: \"" + sl +
         "\"\nTranslation: \"" + tl + "\"\n" + blocks + kSep + "Final Sentences\n\"" + sl +
         "\"\n\"" + ctl + "\"\n";
}

bool Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in && out;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The check's own cost per refinement, from the lines refine writes with
// REFINE_CHECK_TIMES: refinement, corrections translated again, then elapsed
// and processor milliseconds of the check and of writing the report.
void PrintCheckTimes(const std::string& file) {
  std::ifstream in(file);
  struct Row {
    double translated, checkWall, checkCpu, reportWall, reportCpu;
  };
  std::vector<Row> rows;
  int number = 0;
  Row r{};
  while (in >> number >> r.translated >> r.checkWall >> r.checkCpu >> r.reportWall >> r.reportCpu)
    rows.push_back(r);
  if (rows.empty()) {
    std::cout << "  no check times in " << file << "\n";
    return;
  }
  Row total{};
  for (const Row& x : rows) {
    total.translated += x.translated;
    total.checkWall += x.checkWall;
    total.checkCpu += x.checkCpu;
    total.reportWall += x.reportWall;
    total.reportCpu += x.reportCpu;
  }
  const double n = static_cast<double>(rows.size());
  std::cout << std::fixed << std::setprecision(1) << "  regression check over " << rows.size()
            << " refinements: " << total.translated / n
            << " corrections translated again per refinement; per refinement "
            << total.checkWall / n << " ms elapsed, " << total.checkCpu / n
            << " ms processor (with workers); report " << total.reportWall / n << " ms elapsed, "
            << total.reportCpu / n << " ms processor\n";
  const size_t tenth = rows.size() / 10;
  if (tenth == 0) return;
  const char* names[] = {"translated again", "check ms processor", "check ms elapsed",
                         "report ms processor"};
  for (int k = 0; k < 4; ++k) {
    std::cout << "  mean " << names[k] << " per refinement by tenth:";
    for (size_t t = 0; t < 10; ++t) {
      const size_t from = t * tenth, to = t == 9 ? rows.size() : from + tenth;
      double sum = 0;
      for (size_t i = from; i < to; ++i)
        sum += k == 0 ? rows[i].translated
               : k == 1 ? rows[i].checkCpu
               : k == 2 ? rows[i].checkWall
                        : rows[i].reportCpu;
      std::cout << " " << std::setprecision(1) << sum / double(to - from);
    }
    std::cout << "\n";
  }
}

struct RunFigures {
  double wall = 0;
  double cpu = 0;
};

// Runs refine over the logs in `dir` and prints the figures of the run; with
// the check, also its cost per refinement by tenth of the run.
bool RunRefine(const std::string& dir, const std::string& refine, bool check, RunFigures& out) {
  const std::string timesFile = dir + "/check-times.txt";
  std::remove(timesFile.c_str());
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const char* script = std::getenv("REFINE_PREPROCESS_SCRIPT");
  const std::string command =
      "cd '" + dir + "' && REFINE_PREPROCESS_SCRIPT='" +
      (script ? std::string(script)
              : std::string(REFINE_SOURCE_DIR "/tools/PreProcessLogFiles.pl")) +
      "' REFINE_CHECK=" + (check ? "on" : "off") + " REFINE_CHECK_TIMES='" +
      (check ? timesFile : std::string()) + "' '" + refine + "' -d 0 -g grammar.trf -l lexicon.trf -i init.txt 2>refine-errors.txt";
  const Clock::time_point start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::ofstream transcript(dir + "/refine-run.txt");
  // Time stamps of the transcript's landmarks.
  Clock::time_point gatherStart{}, gatherEnd{}, loopEnd{};
  std::vector<Clock::time_point> actionStart;
  std::vector<std::string> actionType;  // the case each action took
  std::vector<double> testTime;  // per action: from the test to the next action
  Clock::time_point testStart{};
  char buffer[1 << 16];
  std::string pending;
  while (fgets(buffer, sizeof buffer, pipe)) {
    pending += buffer;
    if (pending.empty() || pending.back() != '\n') continue;
    const Clock::time_point now = Clock::now();
    transcript << pending;
    auto starts = [&](const char* text) { return pending.rfind(text, 0) == 0; };
    if (starts("MAIN::Adding from directory"))
      gatherStart = now;
    else if (starts("Finished adding all the files"))
      gatherEnd = now;
    else if (starts("Starting new loop through the Actions")) {
      if (testStart != Clock::time_point{}) testTime.push_back(Seconds(now - testStart));
      testStart = {};
      actionStart.push_back(now);
      actionType.push_back("other");
      if (actionStart.size() % 100 == 0)
        std::cout << "  ... " << actionStart.size() << " actions after " << std::fixed
                  << std::setprecision(1) << Seconds(now - start) << " s" << std::endl;
    } else if (starts("Action type = ") && !actionType.empty()) {
      actionType.back() = pending.substr(14, pending.size() - 15);
    } else if (starts("Checking refined lattice"))
      testStart = now;
    else if (starts("After all actions in CI")) {
      if (testStart != Clock::time_point{}) testTime.push_back(Seconds(now - testStart));
      testStart = {};
      loopEnd = now;
    }
    pending.clear();
  }
  const int status = pclose(pipe);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6 -
                     (before.ru_utime.tv_sec + before.ru_stime.tv_sec +
                      (before.ru_utime.tv_usec + before.ru_stime.tv_usec) / 1e6);
  const Clock::time_point end = Clock::now();
  if (loopEnd == Clock::time_point{}) loopEnd = end;
  actionStart.push_back(loopEnd);

  std::cout << "refine exit status " << status << "; whole run " << std::fixed
            << std::setprecision(1) << Seconds(end - start) << " s (CPU time of refine "
            << cpu << " s)\n";
  if (gatherStart != Clock::time_point{} && gatherEnd != Clock::time_point{})
    std::cout << "  start-up and rule-file phase " << Seconds(gatherStart - start)
              << " s, correction gathering " << Seconds(gatherEnd - gatherStart) << " s\n";
  const size_t actions = actionStart.size() - 1;
  std::cout << "  refinement loop: " << actions << " actions in "
            << Seconds(loopEnd - (actions ? actionStart.front() : loopEnd)) << " s\n";
  // Mean time per action over each tenth of the run: flat when the cost of
  // a correction does not grow with the number already processed.
  const size_t tenth = actions / 10;
  if (tenth > 0) {
    std::cout << "  mean ms per action by tenth of the run:";
    for (size_t t = 0; t < 10; ++t) {
      const size_t from = t * tenth, to = t == 9 ? actions : from + tenth;
      std::cout << " " << std::setprecision(0)
                << 1000 * Seconds(actionStart[to] - actionStart[from]) / double(to - from);
    }
    std::cout << "\n";
  }
  std::map<std::string, std::pair<int, double>> byType;
  for (size_t i = 0; i < actions; ++i) {
    auto& [n, total] = byType[actionType[i]];
    ++n;
    total += Seconds(actionStart[i + 1] - actionStart[i]);
  }
  std::cout << "  mean ms per action by case:";
  for (const auto& [type, entry] : byType)
    std::cout << " " << type << " " << std::setprecision(0) << 1000 * entry.second / entry.first
              << " (" << entry.first << ")";
  std::cout << "\n";
  double tests = 0;
  for (double t : testTime) tests += t;
  if (!testTime.empty())
    std::cout << "  engine tests (translation after reloading): " << testTime.size() << ", "
              << std::setprecision(1) << tests << " s\n";
  std::cout << "  transcript: " << dir << "/refine-run.txt\n";
  out.wall = Seconds(end - start);
  out.cpu = cpu;
  if (check) PrintCheckTimes(timesFile);
  return status == 0;
}
}  // namespace

int main(int argc, char** argv) {
  int count = 1000;
  std::string dir, refine = "build-bench/bin/refine";
  bool keep = false;
  std::string checkMode = "on";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc)
      count = std::atoi(argv[++i]);
    else if (arg == "-o" && i + 1 < argc)
      dir = argv[++i];
    else if (arg == "-r" && i + 1 < argc)
      refine = argv[++i];
    else if (arg == "-c" && i + 1 < argc &&
             (std::string(argv[i + 1]) == "on" || std::string(argv[i + 1]) == "off" ||
              std::string(argv[i + 1]) == "both"))
      checkMode = argv[++i];
    else if (arg == "-k")
      keep = true;
    else {
      std::cerr << "usage: refine_run_driver [-n COUNT] [-o DIR] [-r REFINE] [-c on|off|both] [-k]\n";
      return 2;
    }
  }
  if (count < 1) count = 1;
  // The program runs in DIR, so a relative path is resolved first.
  if (char* full = realpath(refine.c_str(), nullptr)) {
    refine = full;
    std::free(full);
  }
  if (dir.empty()) {
    char pattern[] = "/tmp/refine-run-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    dir = pattern;
  }
  const std::string lexicon = benchsupport::SharedLexicon();
  Words words;
  if (!ReadWords(lexicon, words)) {
    std::cerr << "Cannot read usable entries from " << lexicon << "\n";
    return 1;
  }
  std::system(("mkdir -p '" + dir + "/logs'").c_str());
  if (!Copy(lexicon, dir + "/lexicon.trf")) {
    std::cerr << "Cannot copy the lexicon into " << dir << "\n";
    return 1;
  }
  std::ofstream(dir + "/grammar.trf") << kGrammar;
  std::ofstream(dir + "/init.txt") << "findall on\nnormalizecase upper\nshowtrace src\n";
  std::ofstream(dir + "/dirs.txt") << "logs\n";
  // Distinct triples: the three lists are walked with different strides.
  const size_t na = words.adj.size(), nn = words.n.size(), nv = words.v.size();
  for (int i = 0; i < count; ++i) {
    const Entry& a = words.adj[(i * 7) % na];
    const Entry& other = words.adj[(i * 7 + na / 2) % na];
    std::ostringstream name;
    name << dir << "/logs/" << std::setw(5) << std::setfill('0') << i << ".log";
    std::ofstream(name.str()) << MakeLog(i % 5, a, words.n[(i * 13) % nn], words.v[(i * 17) % nv],
                                         other);
  }
  std::cout << "Generated " << count << " logs (" << na << " adjectives, " << nn << " nouns, " << nv
            << " verbs usable) in " << dir << "\n";

  std::vector<bool> modes;
  if (checkMode == "off" || checkMode == "both") modes.push_back(false);
  if (checkMode == "on" || checkMode == "both") modes.push_back(true);
  std::vector<RunFigures> figures;
  bool ok = true;
  for (bool check : modes) {
    RunFigures f;
    std::cout << "== refine " << (check ? "with" : "without")
              << " the regression check and the report\n";
    ok = RunRefine(dir, refine, check, f) && ok;
    figures.push_back(f);
  }
  if (figures.size() == 2) {
    const RunFigures& off = figures[0];
    const RunFigures& on = figures[1];
    std::cout << "== with / without: processor time " << std::fixed << std::setprecision(1)
              << on.cpu << " s / " << off.cpu << " s = " << std::setprecision(2)
              << (off.cpu > 0 ? on.cpu / off.cpu : 0) << ", elapsed " << std::setprecision(1)
              << on.wall << " s / " << off.wall << " s = " << std::setprecision(2)
              << (off.wall > 0 ? on.wall / off.wall : 0) << "\n";
  }
  if (!keep && !dir.empty() && dir.rfind("/tmp/refine-run-", 0) == 0)
    std::system(("rm -rf '" + dir + "'").c_str());
  return ok ? 0 : 1;
}
