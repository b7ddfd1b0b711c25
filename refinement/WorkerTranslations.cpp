// refinement/WorkerTranslations.cpp
#include "refinement/WorkerTranslations.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>
#include <thread>

#include "bridge/DavuEngine.h"

namespace {

void PutNumber(std::string& out, uint32_t n) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, static_cast<uint32_t>(text.size()));
  out += text;
}

bool WriteAll(int fd, const std::string& data) {
  size_t at = 0;
  while (at < data.size()) {
    const ssize_t n = write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Reads what a worker wrote.
class Reader {
 public:
  explicit Reader(const std::string& data) : m_Data(data) {}
  bool Number(uint32_t& n) {
    if (m_Data.size() - m_At < 4) return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
      n |= static_cast<uint32_t>(static_cast<unsigned char>(m_Data[m_At + i])) << (8 * i);
    m_At += 4;
    return true;
  }
  bool Text(std::string& text) {
    uint32_t n = 0;
    if (!Number(n) || m_Data.size() - m_At < n) return false;
    text.assign(m_Data, m_At, n);
    m_At += n;
    return true;
  }

 private:
  const std::string& m_Data;
  size_t m_At = 0;
};

// The worker's side: translates sentences [from, to) and writes, for each,
// the number of translations and every translation with its tree text, then
// an end mark. Each sentence's record is written as soon as it is done, so
// that a worker that dies has given every result before the sentence it died
// on. Never returns.
[[noreturn]] void RunWorker(DavuEngine& engine, const std::vector<std::string>& sentences,
                            size_t from, size_t to, int fd) {
  // The engine and the queries print; none of it belongs in the transcript.
  const int devnull = open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    close(devnull);
  }
  // The morphology servers' connections are the parent's: a worker that
  // used them would take the parent's replies, or the other workers'.
  engine.ReopenServerConnections();
  bool ok = false;
  auto translate = [&] {
    std::string out;
    std::vector<std::string> translations, traces;
    for (size_t i = from; i < to; ++i) {
      translations.clear();
      traces.clear();
      const int n = engine.Translate(sentences[i], translations, traces);
      const size_t count = n < 1 ? 0 : translations.size();
      PutNumber(out, static_cast<uint32_t>(count));
      for (size_t k = 0; k < count; ++k) {
        PutText(out, translations[k]);
        PutText(out, k < traces.size() ? traces[k] : std::string());
      }
      if (!WriteAll(fd, out)) return;
      out.clear();
    }
    PutNumber(out, 0xffffffffu);
    ok = WriteAll(fd, out);
  };
  // The translations run on a thread of their own, which allocates from an
  // arena of its own: fresh pages. On the main thread every allocation would
  // walk the parent's fragmented heap and copy each page it touches, which
  // cost the worker more than its translations. An exception ends the
  // worker as a death would, instead of running on in the parent's code.
  try {
    std::thread(translate).join();
  } catch (const std::system_error&) {
    translate();  // no thread to be had: the same work on this one
  }
  close(fd);
  _exit(ok ? 0 : 1);
}

// Sentences a worker should have before another one is worth forking: each
// worker copies this process's page tables and tears its own down, which
// costs as much as translating some dozens of short sentences.
constexpr size_t kSentencesPerWorker = 64;

// After a fork every page of this process stays write-protected, and the
// first write to each one afterwards, in the next reload of the rules, takes
// a fault of its own: thousands per refinement, which cost more than the
// check's translations. Once the workers are gone the pages belong to this
// process alone, and one call makes the heap writable again inside the
// kernel. Where the call is not known nothing changes.
void MakeHeapWritable() {
#ifdef MADV_POPULATE_WRITE
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() < 6 || line.compare(line.size() - 6, 6, "[heap]") != 0) continue;
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2 || to <= from) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    return;
  }
#endif
}

}  // namespace

int DefaultWorkerCount() {
  if (const char* text = std::getenv("REFINE_CHECK_WORKERS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= 64) return static_cast<int>(n);
  }
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp<long>(cpus, 1, 4));
}

std::vector<WorkerTranslation> TranslateInWorkers(DavuEngine& engine,
                                                  const std::vector<std::string>& sentences,
                                                  int workers) {
  std::vector<WorkerTranslation> results(sentences.size());
  if (sentences.empty()) return results;
  const size_t count =
      std::min((sentences.size() + kSentencesPerWorker - 1) / kSentencesPerWorker,
               static_cast<size_t>(std::max(1, workers)));
  // Runs of sentences still to translate. A worker that dies loses only the
  // sentence it was on: the rest of its run goes to a new worker.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t w = 0; w < count; ++w)
    runs.push_back({sentences.size() * w / count, sentences.size() * (w + 1) / count});

  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    size_t from = 0;
    size_t to = 0;
    std::string data;
    int status = 0;
  };
  bool forked = false;
  while (!runs.empty()) {
    std::vector<Worker> running;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    for (const auto& [from, to] : runs) {
      Worker worker;
      worker.from = from;
      worker.to = to;
      int fds[2];
      if (pipe(fds) != 0) continue;
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        for (const Worker& other : running) close(other.fd);
        RunWorker(engine, sentences, worker.from, worker.to, fds[1]);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        continue;
      }
      forked = true;
      worker.pid = pid;
      worker.fd = fds[0];
      running.push_back(std::move(worker));
    }
    runs.clear();

    // Every pipe is drained as data comes, so that no worker waits on a full
    // pipe while another is read.
    std::vector<pollfd> polled;
    for (const Worker& worker : running) polled.push_back({worker.fd, POLLIN, 0});
    size_t open = polled.size();
    char buffer[1 << 16];
    while (open > 0) {
      if (poll(polled.data(), polled.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (size_t w = 0; w < polled.size(); ++w) {
        if (polled[w].fd < 0 || polled[w].revents == 0) continue;
        const ssize_t n = read(polled[w].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          running[w].data.append(buffer, static_cast<size_t>(n));
          continue;
        }
        close(polled[w].fd);
        polled[w].fd = -1;
        --open;
      }
    }
    for (size_t w = 0; w < polled.size(); ++w)
      if (polled[w].fd >= 0) close(polled[w].fd);
    for (Worker& worker : running)
      while (waitpid(worker.pid, &worker.status, 0) < 0 && errno == EINTR) {
      }

    for (Worker& worker : running) {
      // Whole records are kept; one cut short, and what follows it, is not.
      Reader in(worker.data);
      size_t i = worker.from;
      bool complete = false;
      for (; i <= worker.to; ++i) {
        uint32_t n = 0;
        if (!in.Number(n)) break;
        if (n == 0xffffffffu) {
          complete = i == worker.to;
          break;
        }
        if (i == worker.to) break;
        WorkerTranslation t;
        t.done = true;
        bool whole = true;
        for (uint32_t k = 0; k < n && whole; ++k) {
          std::string translation, trace;
          whole = in.Text(translation) && in.Text(trace);
          t.translations.push_back(std::move(translation));
          t.traces.push_back(std::move(trace));
        }
        if (!whole) break;
        results[i] = std::move(t);
      }
      const bool ended = WIFEXITED(worker.status) && WEXITSTATUS(worker.status) == 0;
      if (complete && ended) continue;
      // Sentence i is the one the worker did not get past.
      if (i < worker.to && i + 1 < worker.to) runs.push_back({i + 1, worker.to});
    }
  }
  if (forked) MakeHeapWritable();
  return results;
}
