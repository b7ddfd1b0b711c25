// morph/LtProcessor.cpp
#include "morph/LtProcessor.h"

#include <lttoolbox/fst_processor.h>
#include <lttoolbox/input_file.h>
#include <unicode/ustdio.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace morph {

namespace {

// State shared with the stream functions.
struct Pump {
  const LtProcessor::Next* next;
  const LtProcessor::Answer* answer;
  std::string input;      // the current request, NUL-terminated
  std::size_t given = 0;  // bytes of it handed to the processor
  std::string output;     // answer text so far
  bool stopped = false;
};

ssize_t readPump(void* cookie, char* buf, size_t size) {
  Pump& p = *static_cast<Pump*>(cookie);
  if (p.given == p.input.size()) {
    if (p.stopped) return 0;
    std::string request;
    if (!(*p.next)(request)) {
      p.stopped = true;
      return 0;
    }
    // A final line end lets the processor finish the last word: without it,
    // a word that may begin a longer entry is held back.
    p.input = std::move(request);
    p.input += '\n';
    p.input += '\0';
    p.given = 0;
  }
  std::size_t n = std::min(size, p.input.size() - p.given);
  std::memcpy(buf, p.input.data() + p.given, n);
  p.given += n;
  return static_cast<ssize_t>(n);
}

ssize_t writePump(void* cookie, const char* buf, size_t size) {
  Pump& p = *static_cast<Pump*>(cookie);
  for (std::size_t i = 0; i < size; ++i) {
    if (buf[i] != '\0') {
      p.output += buf[i];
      continue;
    }
    std::string done;
    done.swap(p.output);
    if (!done.empty() && done.back() == '\n') done.pop_back();
    (*p.answer)(std::move(done));
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

LtProcessor::LtProcessor() = default;
LtProcessor::~LtProcessor() = default;

bool LtProcessor::load(const std::string& path, Mode mode, std::string& error) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The library reads almost anything without complaint; compiled
  // transducers of this lttoolbox begin with its signature.
  char signature[4] = {};
  if (std::fread(signature, 1, 4, in) != 4 || std::memcmp(signature, "LTTB", 4) != 0) {
    std::fclose(in);
    error = path + ": not a compiled lttoolbox transducer";
    return false;
  }
  std::rewind(in);
  auto fst = std::make_unique<FSTProcessor>();
  try {
    fst->load(in);
    std::fclose(in);
    in = nullptr;
    fst->setNullFlush(true);
    if (mode == Mode::Analysis) fst->initAnalysis();
    else fst->initGeneration();
    if (!fst->valid()) {
      error = path + ": not a usable transducer";
      return false;
    }
  } catch (const std::exception& e) {
    if (in) std::fclose(in);
    error = path + ": " + e.what();
    return false;
  }
  fst_ = std::move(fst);
  path_ = path;
  mode_ = mode;
  return true;
}

bool LtProcessor::run(const Next& next, const Answer& answer, std::string& error) {
  if (!fst_) {
    error = "no transducer loaded";
    return false;
  }
  Pump pump;
  pump.next = &next;
  pump.answer = &answer;
  cookie_io_functions_t inFns{readPump, nullptr, nullptr, nullptr};
  cookie_io_functions_t outFns{nullptr, writePump, nullptr, nullptr};
  FILE* in = fopencookie(&pump, "r", inFns);
  FILE* out = fopencookie(&pump, "w", outFns);
  if (!in || !out) {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    error = "cannot open the processor's streams";
    return false;
  }
  // Unbuffered: each flush of the processor reaches writePump at once.
  std::setvbuf(out, nullptr, _IONBF, 0);
  UFILE* uout = u_finit(out, nullptr, "UTF-8");
  bool ok = true;
  {
    InputFile input;
    input.wrap(in);
    try {
      if (mode_ == Mode::Analysis) fst_->analysis(input, uout);
      else fst_->generation(input, uout, gm_unknown);
    } catch (const std::exception& e) {
      error = e.what();
      ok = false;
    }
    u_fclose(uout);
    std::fclose(out);
    // InputFile closes the stream it wraps.
  }
  if (!ok) {
    fst_.reset();
    std::string reloadError;
    if (!load(path_, mode_, reloadError)) error += "; reloading: " + reloadError;
  }
  return ok && pump.stopped;
}

}  // namespace morph
