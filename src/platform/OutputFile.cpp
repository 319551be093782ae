#include "platform/OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "platform/Temporaries.h"

namespace quarvel {
inline namespace platform {
namespace {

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

// Why an existing entry at path cannot be replaced by a file written
// beside it; empty when nothing or a regular file stands there.
std::string NotReplaceable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "not a regular file";
}

// What failed and why, to follow "path: ".
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// How often a FIFO without a reader is tried again.
constexpr std::chrono::milliseconds kReaderPoll{20};

// Opens the special file at path for writing, as a plain open does, but
// without blocking (O_NONBLOCK stays set, for WriteAllWaiting); -1 with
// errno set when that fails. A FIFO that no process reads yet is waited for
// in steps, so that an interrupt ends the wait (errno EINTR then): a plain
// open would be restarted after the signal and wait for ever.
int OpenSpecial(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) return fd;
    // ENXIO: a FIFO without a reader (or a device without its driver).
    if (errno != ENXIO || !IsFifo(path)) return -1;
    if (Interrupted()) {
      errno = EINTR;
      return -1;
    }
    std::this_thread::sleep_for(kReaderPoll);
  }
}

// Writes all of text to a file opened with O_NONBLOCK. While it takes no
// more (a FIFO whose reader is slow or has stopped reading), waits until it
// does, in steps, so that an interrupt ends the wait (errno EINTR then);
// false with errno set when a write fails.
bool WriteAllWaiting(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) errno = ENOSPC;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    if (Interrupted()) {
      errno = EINTR;
      return false;
    }
    struct pollfd ready = {fd, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(kReaderPoll.count()));
  }
  return true;
}

// The error of a special file at path whose open or write (what) failed:
// the interrupt error when an interrupt ended the wait for its reader.
Error InPlaceError(const std::string& path, const char* what) {
  if (errno != EINTR) return Error{path, ErrnoText(what)};
  Error stopped{path, "interrupted while waiting for a reader"};
  stopped.interrupted = true;
  return stopped;
}

// Writes text into the special file at path as it stands: true once
// written, false when what was opened turned out to be a regular file
// after all, which is then replaced in the usual way; the error (naming
// path) when that fails, the interrupt error when an interrupt ended the
// wait for a reader.
Expected<bool> WriteInPlace(const std::string& path, std::string_view text) {
  const int fd = OpenSpecial(path);
  if (fd < 0) return InPlaceError(path, "cannot open");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (!WriteAllWaiting(fd, text)) {
    Error failed = InPlaceError(path, "write failed");
    ::close(fd);
    return failed;
  }
  if (::close(fd) != 0) return Error{path, ErrnoText("close failed")};
  return true;
}

// Makes the new file beside path that an OutputFile writes: a temporary
// for path (platform/Temporaries.h), opened exclusively (so it is the
// user's own), with the usual mode of a new file. The temporaries that
// killed runs left in that directory go first. Answers its descriptor, or
// -1 with errno set.
int CreateBeside(const std::string& path, std::string& newPath) {
  RemoveStaleTemporaries(DirectoryOf(path));
  newPath = TemporaryTemplate(path);
  const int fd = ::mkostemp(newPath.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fchmod(fd, NewFileMode()) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(newPath.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

Expected<void> OutputFile::Open(const std::string& path) {
  if (const std::string why = NotReplaceable(path); !why.empty()) {
    Discard();
    path_ = path;
    Refuse(why);
    return Failure();
  }
  return OpenBeside(path);
}

Expected<void> OutputFile::OpenBeside(const std::string& path) {
  Discard();
  path_ = path;
  failed_ = false;
  interrupted_ = false;
  fault_.clear();
  fd_ = CreateBeside(path, newPath_);
  if (fd_ < 0) {
    Fail("cannot open");
    return Failure();
  }
  buffer_.reserve(kBufferSize);
  return {};
}

Error OutputFile::Failure() const {
  Error error{path_, fault_.empty() ? "not open" : fault_};
  error.interrupted = interrupted_;
  return error;
}

void OutputFile::Refuse(const std::string& why) {
  fault_ = why;
  failed_ = true;
}

void OutputFile::Fail(const char* what) {
  if (!failed_) fault_ = ErrnoText(what);
  failed_ = true;
}

void OutputFile::Flush() {
  if (!failed_ && !WriteAll(fd_, buffer_)) Fail("write failed");
  buffer_.clear();
}

void OutputFile::WriteOut(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  if (buffer_.size() + text.size() < kBufferSize) {
    buffer_.append(text);
    return;
  }
  // A text that fills the buffer goes out as it is, after what the buffer
  // holds: a whole document is not copied into it first.
  Flush();
  if (!failed_ && !WriteAll(fd_, text)) Fail("write failed");
}

void OutputFile::RemoveNewFile() {
  if (!newPath_.empty()) ::unlink(newPath_.c_str());
  newPath_.clear();
}

Expected<void> OutputFile::Close() {
  if (fd_ < 0) return Failure();
  Flush();
  if (::close(fd_) != 0) Fail("close failed");
  fd_ = -1;
  if (!failed_ && platform::Interrupted()) {
    Refuse("interrupted");
    interrupted_ = true;
  }
  if (!failed_ && ::rename(newPath_.c_str(), path_.c_str()) != 0) Fail("cannot replace it");
  if (failed_) {
    RemoveNewFile();
    return Failure();
  }
  newPath_.clear();
  return {};
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  RemoveNewFile();
}

Expected<std::string> CreateTemporary(const std::string& stem, std::string_view text) {
  std::string path;
  const int fd = CreateBeside(stem, path);
  if (fd < 0) return Error{stem, ErrnoText("cannot open")};
  std::string fault;
  if (!WriteAll(fd, text)) fault = ErrnoText("write failed");
  if (::close(fd) != 0 && fault.empty()) fault = ErrnoText("close failed");
  if (fault.empty()) return path;
  ::unlink(path.c_str());
  return Error{path, std::move(fault)};
}

Expected<void> ReplaceFile(const std::string& path, std::string_view text) {
  if (IsSpecialFile(path)) {
    const Expected<bool> inPlace = WriteInPlace(path, text);
    if (!inPlace) return inPlace.error();
    if (*inPlace) return {};
  }
  // A symbolic link at path is replaced itself, never followed.
  OutputFile file;
  if (Expected<void> opened = file.OpenBeside(path); !opened) return opened;
  file.Write(text);
  return file.Close();
}

}  // namespace platform
}  // namespace quarvel
