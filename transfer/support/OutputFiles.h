// transfer/support/OutputFiles.h
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

// Output files of the translation commands, written whole or not at all:
// the text goes to a temporary file beside the target, which takes the
// target's place only when everything was written. A file abandoned before
// commit() leaves the target as it was.

// A plain text file.
class ReplacingOutputFile {
 public:
  // Creates the temporary file; is_open() tells whether that worked.
  explicit ReplacingOutputFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~ReplacingOutputFile();
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

  bool is_open() const { return out_.is_open(); }
  std::ostream& stream() { return out_; }
  // Closes the file and moves it to the target. False when a write or the
  // move failed; the target is then unchanged.
  bool commit();

 private:
  std::string target_;
  std::string temp_;
  std::ofstream out_;
  bool committed_ = false;
};

// A file compressed by gzip, which runs as a child process without a shell:
// the file name is never interpreted. SIGPIPE is ignored while the object
// lives, so a compressor that dies shows as a failed write, not as the end
// of this process.
class GzipOutputFile {
 public:
  explicit GzipOutputFile(std::string target);
  ~GzipOutputFile();
  GzipOutputFile(const GzipOutputFile&) = delete;
  GzipOutputFile& operator=(const GzipOutputFile&) = delete;

  bool is_open() const { return pid_ > 0; }
  // Queues text for the compressor; false once any write has failed.
  bool write(const std::string& text);
  // Ends the input, waits for gzip and checks that it succeeded, then moves
  // the compressed file to the target. False on any failure (the target is
  // then unchanged).
  bool finish();

 private:
  bool flushBuffer();
  bool endChild();

  std::string target_;
  std::string temp_;
  std::string buffer_;
  int pipe_ = -1;  // write end of gzip's standard input
  pid_t pid_ = -1;
  bool failed_ = false;
  bool finished_ = false;
  struct sigaction oldPipeAction_ {};
  bool pipeActionSaved_ = false;
};
