#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarvel {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// Writes all of text, going on after a short write or an interrupted one;
// false with errno set when a write fails (ENOSPC for one that writes
// nothing).
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The permissions a newly created file gets (0666 less the umask).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}
}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  failed_ = false;
  error_.clear();
  buffer_.clear();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a reader; only a
  // regular file is kept, and the descriptor is made blocking again.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               0666);
  if (fd_ < 0) {
    if (errno == ENXIO) {
      Refuse("not a regular file");
    } else {
      Fail("cannot open");
    }
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail("cannot open");
  } else if (!S_ISREG(st.st_mode)) {
    Refuse("not a regular file");
  } else {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail("cannot open");
  }
  if (failed_) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

void OutputFile::Refuse(const char* why) {
  error_ = path_ + ": " + why;
  failed_ = true;
}

void OutputFile::Fail(const char* what) {
  if (!failed_) error_ = path_ + ": " + what + ": " + std::strerror(errno);
  failed_ = true;
}

void OutputFile::Flush() {
  if (!failed_ && !WriteAll(fd_, buffer_)) Fail("write failed");
  buffer_.clear();
}

void OutputFile::Write(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) Flush();
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  Flush();
  if (::close(fd_) != 0 && !failed_) Fail("close failed");
  fd_ = -1;
  return !failed_;
}

bool OutputFile::CloseComplete() {
  if (Close()) return true;
  ::unlink(path_.c_str());
  return false;
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": cannot create a file beside it: " + std::strerror(errno);
    return false;
  }
  const char* failed = nullptr;
  if (::fchmod(fd, NewFileMode()) != 0) {
    failed = "cannot set its mode";
  } else if (!WriteAll(fd, text)) {
    failed = "write failed";
  }
  if (::close(fd) != 0 && failed == nullptr) failed = "close failed";
  if (failed == nullptr && ::rename(temp.c_str(), path.c_str()) != 0) failed = "cannot replace it";
  if (failed == nullptr) return true;
  error = path + ": " + failed + ": " + std::strerror(errno);
  ::unlink(temp.c_str());
  return false;
}

}  // namespace quarvel
