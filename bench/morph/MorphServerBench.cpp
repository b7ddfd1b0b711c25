// bench/morph/MorphServerBench.cpp
// morph-server round trips on one loopback connection: every word of the
// shared English prose analysed, one request per word, and as many Spanish
// generation requests. The peer is lt-proc -z over pipes, given the same
// words one at a time. Reported: requests per second (wall clock: the work
// is in the server), the server's CPU time per request and its peak memory.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "morph/StreamFormat.h"

namespace {

// The server's analyse mode and the lt-proc peer both load this transducer, so the two sides
// analyse with the same data.
const char* const kAnalyser = "/usr/share/apertium/apertium-eng-spa/eng-spa.automorf.bin";
const char* const kGenerator = "/usr/share/apertium/apertium-eng-spa/eng-spa.autogen.bin";

// Built once on the first call and shared by all three benchmarks. The text is split on whitespace
// only, so punctuation stays attached to its word, and a missing file gives an empty list.
const std::vector<std::string>& ProseWords() {
  static const std::vector<std::string> words = [] {
    std::ifstream in(std::string(REFINE_SHARED_DATA) + "/en-prose.txt");
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
  }();
  return words;
}

// Spanish structures as the engine sends them, repeated to the prose's size.
std::vector<std::string> GenerationRequests(std::size_t n) {
  const char* const kinds[] = {
      "((LEX PERRO) (POS N) (GEN M) (NUM PL))",
      "((LEX CASA) (POS N) (GEN F) (NUM SG))",
      "((LEX DORMIR) (POS V) (TENSE PRES) (PERS 3) (NUM PL))",
      "((LEX DORMIR) (POS V) (TENSE PAST) (PERS 1) (NUM SG))",
      "((LEX ROJO) (POS ADJ) (GEN F) (NUM SG))",
      "((LEX SISTEMA) (POS N) (GEN M) (NUM PL))",
      "((LEX SER) (POS V) (VTYPE SER) (TENSE PRES) (PERS 3) (NUM SG))",
      "((LEX EL) (POS DET) (DTYPE DEF) (GEN F) (NUM PL))",
      "((LEX GRANDE) (POS ADJ) (GEN F) (NUM PL))",
      "((LEX INSTALAR) (POS V) (TENSE PP) (GEN M) (NUM SG))",
  };
  std::vector<std::string> out;
  // The ten structures are cycled in order: for n = 23, index 22 gives 22 % 10 = 2, the third one
  // (DORMIR, present, plural).
  for (std::size_t i = 0; i < n; ++i) out.push_back(kinds[i % (sizeof kinds / sizeof *kinds)]);
  return out;
}

// Holds the parent's ends of the two pipes; -1 marks a descriptor or process that was never
// opened.
struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child Spawn(const std::vector<std::string>& argv) {
  int toChild[2];
  int fromChild[2];
  Child c;
  // If pipe creation fails, the returned Child has pid -1, which Stop treats as no process.
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, so the forked copy never returns into the benchmark code.
    _exit(127);
  }
  // The parent closes the child's pipe ends, so a read on c.out sees end of stream once the child
  // exits.
  close(toChild[0]);
  close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// Closes the child's input before SIGTERM and then reaps it with waitpid. The final reset makes a
// second call do nothing.
void Stop(Child& c) {
  if (c.in >= 0) close(c.in);
  if (c.out >= 0) close(c.out);
  if (c.pid > 0) {
    kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
  }
  c = Child();
}

// Reads up to and including `end`; false when the stream ends first.
bool ReadUntil(int fd, char end, std::string& pending, std::string& out) {
  for (;;) {
    auto at = pending.find(end);
    if (at != std::string::npos) {
      out.assign(pending, 0, at);
      pending.erase(0, at + 1);
      return true;
    }
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    pending.append(buf, static_cast<std::size_t>(n));
  }
}

// Loops because write may accept only part of the string; a zero or failed write returns false.
bool WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// From /proc: CPU seconds used and the peak resident size in kB.
double CpuSeconds(pid_t pid) {
  // Fields are counted from the first one after the last ')', because the command name in
  // parentheses may contain spaces. That field is number 3; 14 and 15 are user and system time in
  // clock ticks. Example: 250 ticks at 100 per second gives 2.5 s.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

void ServerRoundTrips(benchmark::State& state, const char* mode, const char* fst,
                      const std::vector<std::string>& requests) {
  Child server = Spawn({std::string(REFINE_BIN_DIR) + "/morph-server", mode, "--fst", fst,
                        "--port", "0", "--tags", MORPH_TAGS});
  std::string pending;
  std::string portLine;
  // The server's first line on standard output is read as the port number to connect to.
  if (!ReadUntil(server.out, '\n', pending, portLine)) {
    state.SkipWithError("morph-server did not start");
    Stop(server);
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(portLine.c_str())));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  // Disables Nagle's algorithm, so each short request line is sent at once instead of waiting for
  // an earlier acknowledgement.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("cannot connect");
    close(fd);
    Stop(server);
    return;
  }
  // Taken after the connection is made, so CPU time the server used before this point is not
  // counted per request.
  const double cpuBefore = CpuSeconds(server.pid);
  std::string replyPending;
  std::string reply;
  std::size_t empty = 0;
  for (auto _ : state) {
    // Strictly one request in flight: each line's reply is read before the next line is written.
    for (const std::string& r : requests) {
      WriteAll(fd, r + "\n");
      if (!ReadUntil(fd, '\n', replyPending, reply)) {
        state.SkipWithError("connection closed");
        break;
      }
      // A reply of "()" counts as no result; the count runs over every iteration, like `total`.
      empty += reply == "()";
    }
  }
  const double cpu = CpuSeconds(server.pid) - cpuBefore;
  // Example: 5000 words over 3 iterations give 15000 requests.
  const double total = static_cast<double>(requests.size() * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(total));
  // kIsRate divides by the measured time, which UseRealTime makes wall-clock time.
  state.counters["requests/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["server_cpu_us/request"] = cpu * 1e6 / total;
  state.counters["server_peak_MB"] = PeakKb(server.pid) / 1024.0;
  state.counters["no_result_%"] = 100.0 * static_cast<double>(empty) / total;
  close(fd);
  Stop(server);
}

void BM_AnalyseProseWords(benchmark::State& state) {
  ServerRoundTrips(state, "analyse", kAnalyser, ProseWords());
}

void BM_GenerateSpanishForms(benchmark::State& state) {
  ServerRoundTrips(state, "generate", kGenerator, GenerationRequests(ProseWords().size()));
}

// The peer: lt-proc -z, each word escaped as the server does and
// NUL-terminated, its answer read back before the next is sent.
void BM_PeerLtProcAnalyse(benchmark::State& state) {
  Child peer = Spawn({"lt-proc", "-z", kAnalyser});
  std::string pending;
  std::string reply;
  for (auto _ : state) {
    for (const std::string& w : ProseWords()) {
      // Each word goes out escaped, with a newline and then a NUL; the answer is read up to the
      // next NUL.
      WriteAll(peer.in, morph::escapeText(w) + "\n" + std::string(1, '\0'));
      if (!ReadUntil(peer.out, '\0', pending, reply)) {
        state.SkipWithError("lt-proc ended");
        break;
      }
    }
  }
  const double total = static_cast<double>(ProseWords().size() * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["requests/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  // Unlike the server counter, this is the peer's whole CPU time since it was spawned, transducer
  // loading included.
  state.counters["peer_cpu_us/request"] = CpuSeconds(peer.pid) * 1e6 / total;
  state.counters["peer_peak_MB"] = PeakKb(peer.pid) / 1024.0;
  Stop(peer);
}

// Three fixed iterations each, timed by the wall clock because the work happens in another
// process.
BENCHMARK(BM_AnalyseProseWords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeerLtProcAnalyse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GenerateSpanishForms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
