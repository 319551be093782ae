#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Interrupt.h"
#include "platform/Temporaries.h"

namespace quarvel {
inline namespace platform {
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

// Why an existing entry at path cannot be replaced by a file written
// beside it; empty when nothing or a regular file stands there.
std::string NotReplaceable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "not a regular file";
}

// Whether path names (through links) an existing file that is neither a
// regular file nor a directory: a device, a FIFO, a socket.
bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// What failed and why, to follow "path: ".
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

enum class InPlace { Written, Failed, NotSpecial };

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// How often a FIFO without a reader is tried again.
constexpr std::chrono::milliseconds kReaderPoll{20};

// Opens the special file at path for writing, as a plain open does, with
// errno set and -1 when that fails. A FIFO that no process reads yet is
// waited for in steps, so that an interrupt ends the wait: a plain open
// would be restarted after the signal and wait for ever. Interrupted is set
// when the wait ended that way.
int OpenSpecial(const std::string& path, bool& interrupted) {
  interrupted = false;
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      // Writes wait for the reader as they would without O_NONBLOCK.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
      }
      return fd;
    }
    // ENXIO: a FIFO without a reader (or a device without its driver).
    if (errno != ENXIO || !IsFifo(path)) return -1;
    if (Interrupted()) {
      interrupted = true;
      return -1;
    }
    std::this_thread::sleep_for(kReaderPoll);
  }
}

// Writes text into the special file at path as it stands; error says what
// failed. NotSpecial when what was opened turned out to be a regular file
// after all, which is then replaced in the usual way.
InPlace WriteInPlace(const std::string& path, std::string_view text, std::string& error) {
  bool interrupted = false;
  const int fd = OpenSpecial(path, interrupted);
  if (fd < 0) {
    error = interrupted ? "interrupted while waiting for a reader" : ErrnoText("cannot open");
    return InPlace::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::close(fd);
    return InPlace::NotSpecial;
  }
  const char* failed = WriteAll(fd, text) ? nullptr : "write failed";
  if (failed) error = ErrnoText(failed);
  if (::close(fd) != 0 && failed == nullptr) {
    failed = "close failed";
    error = ErrnoText(failed);
  }
  return failed ? InPlace::Failed : InPlace::Written;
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

bool OutputFile::Open(const std::string& path) {
  if (const std::string why = NotReplaceable(path); !why.empty()) {
    Discard();
    path_ = path;
    Refuse(why);
    return false;
  }
  return OpenBeside(path);
}

bool OutputFile::OpenBeside(const std::string& path) {
  Discard();
  path_ = path;
  failed_ = false;
  error_.clear();
  fault_.clear();
  fd_ = CreateBeside(path, newPath_);
  if (fd_ < 0) {
    Fail("cannot open");
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

void OutputFile::Refuse(const std::string& why) {
  fault_ = why;
  error_ = path_ + ": " + fault_;
  failed_ = true;
}

void OutputFile::Fail(const char* what) {
  if (!failed_) {
    fault_ = ErrnoText(what);
    error_ = path_ + ": " + fault_;
  }
  failed_ = true;
}

void OutputFile::Flush() {
  if (!failed_ && !WriteAll(fd_, buffer_)) Fail("write failed");
  buffer_.clear();
}

void OutputFile::Write(std::string_view text) {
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

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  Flush();
  if (::close(fd_) != 0) Fail("close failed");
  fd_ = -1;
  if (!failed_ && platform::Interrupted()) Refuse("interrupted");
  if (!failed_ && ::rename(newPath_.c_str(), path_.c_str()) != 0) Fail("cannot replace it");
  if (failed_) {
    RemoveNewFile();
    return false;
  }
  newPath_.clear();
  return true;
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
    std::string error;
    switch (WriteInPlace(path, text, error)) {
      case InPlace::Written:
        return {};
      case InPlace::Failed:
        return Error{path, std::move(error)};
      case InPlace::NotSpecial:
        break;
    }
  }
  // A symbolic link at path is replaced itself, never followed.
  OutputFile file;
  if (file.OpenBeside(path)) {
    file.Write(text);
    if (file.Close()) return {};
  }
  return Error{path, file.fault_};
}

}  // namespace platform
}  // namespace quarvel
