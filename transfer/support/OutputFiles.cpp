// transfer/support/OutputFiles.cpp
// Output files that replace their target only when complete, plain and
// compressed through a gzip child process.
#include "transfer/support/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A new temporary file beside `target`, with the mode a newly created target
// would have. Returns its descriptor (close-on-exec) or -1.
int makeTempBeside(const std::string& target, std::string& temp) {
  std::vector<char> name(target.begin(), target.end());
  const std::string suffix = ".tmpXXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temp.assign(name.data());
  return fd;
}

}  // namespace

ReplacingOutputFile::ReplacingOutputFile(std::string target) : target_(std::move(target)) {
  struct stat info {};
  if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device or a pipe (/dev/stdout, a FIFO) cannot be replaced: it is
    // written directly.
    out_.open(target_, std::ios::out | std::ios::trunc);
    return;
  }
  // A link keeps pointing where it did: the file it names is replaced.
  if (lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(target_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  const int fd = makeTempBeside(target_, temp_);
  if (fd < 0) return;
  close(fd);
  out_.open(temp_, std::ios::out | std::ios::trunc);
  if (!out_.is_open()) {
    std::remove(temp_.c_str());
    temp_.clear();
  }
}

ReplacingOutputFile::~ReplacingOutputFile() {
  if (committed_ || temp_.empty()) return;
  out_.close();
  std::remove(temp_.c_str());
}

bool ReplacingOutputFile::commit() {
  if (!out_.is_open()) return false;
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (temp_.empty()) {
    committed_ = true;  // written directly
    return written && !out_.fail();
  }
  if (written && !out_.fail() && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    committed_ = true;
    return true;
  }
  std::remove(temp_.c_str());
  temp_.clear();
  return false;
}

GzipOutputFile::GzipOutputFile(std::string target) : target_(std::move(target)) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  pipeActionSaved_ = sigaction(SIGPIPE, &ignore, &oldPipeAction_) == 0;

  const int fd = makeTempBeside(target_, temp_);
  if (fd < 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    close(fd);
    std::remove(temp_.c_str());
    temp_.clear();
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: standard input from the pipe, standard output to the file.
    // dup2 clears close-on-exec on the copies only.
    if (dup2(fds[0], 0) < 0 || dup2(fd, 1) < 0) _exit(127);
    execlp("gzip", "gzip", "-c", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  close(fd);
  if (pid < 0) {
    close(fds[1]);
    std::remove(temp_.c_str());
    temp_.clear();
    return;
  }
  pid_ = pid;
  pipe_ = fds[1];
}

GzipOutputFile::~GzipOutputFile() {
  if (!finished_) {
    failed_ = true;
    endChild();
    if (!temp_.empty()) std::remove(temp_.c_str());
  }
  if (pipeActionSaved_) sigaction(SIGPIPE, &oldPipeAction_, nullptr);
}

bool GzipOutputFile::write(const std::string& text) {
  if (pid_ <= 0 || failed_) return false;
  buffer_ += text;
  if (buffer_.size() >= 65536) return flushBuffer();
  return true;
}

bool GzipOutputFile::flushBuffer() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(pipe_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return !failed_;
}

// Closes gzip's input and waits for it; true when it ended with status 0.
bool GzipOutputFile::endChild() {
  if (pipe_ >= 0) {
    close(pipe_);
    pipe_ = -1;
  }
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  pid_ = -1;
  return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool GzipOutputFile::finish() {
  if (finished_) return !failed_;
  if (pid_ <= 0) failed_ = true;
  if (!failed_) flushBuffer();
  const bool compressed = endChild();
  finished_ = true;
  if (!failed_ && compressed && std::rename(temp_.c_str(), target_.c_str()) == 0) return true;
  failed_ = true;
  if (!temp_.empty()) std::remove(temp_.c_str());
  return false;
}
