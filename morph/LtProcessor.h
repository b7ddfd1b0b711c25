// morph/LtProcessor.h
// An lttoolbox finite-state processor run over a stream of requests.
//
// The library's processor reads a whole stream and writes a whole stream;
// in its null-flush mode it answers each NUL-terminated segment and flushes.
// Feeding it one request at a time through fresh streams does not work (it
// keeps look-ahead across calls), so it runs once over an endless stream
// whose read function pulls the next request from the caller, and whose
// write function hands back each answer as its NUL arrives. Everything
// stays on the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class FSTProcessor;

namespace morph {

class LtProcessor {
 public:
  enum class Mode { Analysis, Generation };

  LtProcessor();
  ~LtProcessor();
  LtProcessor(const LtProcessor&) = delete;
  LtProcessor& operator=(const LtProcessor&) = delete;

  // Reads a compiled transducer; false with `error` set when it cannot.
  bool load(const std::string& path, Mode mode, std::string& error);

  // `next` gives the next request (processor input, already escaped) or
  // false to stop; `answer` gets the processor's output for each request,
  // in order, without the line end the request was given. Returns true when
  // `next` stopped it, false with `error` set when the processor failed: the
  // request it was on gets no answer, and the transducer is read again so
  // that run can be called anew.
  using Next = std::function<bool(std::string& input)>;
  using Answer = std::function<void(std::string output)>;
  bool run(const Next& next, const Answer& answer, std::string& error);

 private:
  std::unique_ptr<FSTProcessor> fst_;
  std::string path_;
  Mode mode_ = Mode::Analysis;
};

}  // namespace morph
