#include "platform/OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// What failed and why, to follow "path: ".
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The descriptor that name names in this process's descriptor directory
// ("/proc/self/fd/N", or "/dev/fd/N" through the link to it); -1 for any
// other name.
int DescriptorNamed(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return -1;
  const std::string_view digits = std::string_view(name).substr(slash + 1);
  int fd = -1;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) return -1;
  char dir[PATH_MAX];
  if (::realpath(name.substr(0, slash).c_str(), dir) == nullptr) return -1;
  return dir == "/proc/" + std::to_string(::getpid()) + "/fd" ? fd : -1;
}

// The descriptor that path names in the descriptor directory, directly or
// through a symbolic link of root's whose target is such a name (as the
// system names its standard streams in /dev); -1 for any other path.
int StreamDescriptor(const std::string& path) {
  if (const int fd = DescriptorNamed(path); fd >= 0) return fd;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != 0) return -1;
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return -1;
  return DescriptorNamed(std::string(target, static_cast<std::size_t>(n)));
}

// Whether fd is a descriptor that whoever started the run handed it to
// write to: open for writing and inherited across exec (quarvel opens its
// own descriptors close-on-exec, so those are not).
bool IsHandedStream(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  const int status = ::fcntl(fd, F_GETFL);
  return flags >= 0 && status >= 0 && (flags & FD_CLOEXEC) == 0 && (status & O_ACCMODE) != O_RDONLY;
}

bool IsOthers(uid_t owner) { return owner != 0 && owner != ::getuid(); }

}  // namespace

OutputTarget TargetOf(const std::string& path, SpecialFiles special) {
  OutputTarget target;
  const auto refuse = [&](std::string why) {
    target.way = OutputTarget::Way::kRefused;
    target.why = std::move(why);
    return target;
  };
  if (const int fd = StreamDescriptor(path); fd >= 0) {
    if (special == SpecialFiles::kRefused) return refuse("not a regular file");
    if (!IsHandedStream(fd)) return refuse("names no stream open for writing in this run");
    target.way = OutputTarget::Way::kDescriptor;
    target.descriptor = fd;
    return target;
  }
  struct stat st {};
  // Nothing there (or a name that cannot be looked at, whose new file then
  // fails with the reason), a regular file, hard-linked or not, whoever
  // owns it, a symbolic link to anything: a new file replaces the name.
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return target;
  if (S_ISDIR(st.st_mode))
    return refuse(std::string("cannot replace it: ") + std::strerror(EISDIR));
  // A device, FIFO or socket of another user's, or one that another name
  // shares, may have been put there for this run to write into: it is
  // replaced like a regular file.
  if (IsOthers(st.st_uid) || st.st_nlink != 1) return target;
  if (special == SpecialFiles::kRefused) return refuse("not a regular file");
  target.way = OutputTarget::Way::kInPlace;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  return target;
}

bool IsWrittenInPlace(const std::string& path) {
  const OutputTarget::Way way = TargetOf(path, SpecialFiles::kWrittenInPlace).way;
  return way == OutputTarget::Way::kInPlace || way == OutputTarget::Way::kDescriptor;
}

namespace {

// How often a FIFO without a reader is tried again.
constexpr std::chrono::milliseconds kReaderPoll{20};

// A wait for a reader, told to its notice once it has lasted the notice's
// patience without a byte going out.
class ReaderWait {
 public:
  explicit ReaderWait(const WaitNotice& notice) : notice_(notice) {}

  // At each step of a wait.
  void Waits() {
    const auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
      waiting_ = true;
      since_ = now;
    }
    if (!told_ && notice_.waiting && now - since_ >= notice_.patience) {
      told_ = true;
      notice_.waiting();
    }
  }
  // After bytes went out: a later wait starts anew.
  void Moved() { waiting_ = false; }

 private:
  const WaitNotice& notice_;
  bool waiting_ = false;
  bool told_ = false;
  std::chrono::steady_clock::time_point since_;
};

// Whether the FIFO that target found is still what stands at path.
bool StillTheFifo(const std::string& path, const OutputTarget& target) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_dev == target.device &&
         st.st_ino == target.inode;
}

// Opens the special file that target found at path for writing, as a plain
// open does, but without blocking (O_NONBLOCK stays set, for
// WriteAllWaiting) and without following a symbolic link put there since;
// -1 with errno set when that fails. A FIFO that no process reads yet is
// waited for in steps, so that an interrupt ends the wait (errno EINTR
// then): a plain open would be restarted after the signal and wait for
// ever.
int OpenSpecial(const std::string& path, const OutputTarget& target, ReaderWait& wait) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) return fd;
    // ENXIO: a FIFO without a reader (or a device without its driver).
    if (errno != ENXIO || !StillTheFifo(path, target)) return -1;
    if (Interrupted()) {
      errno = EINTR;
      return -1;
    }
    wait.Waits();
    std::this_thread::sleep_for(kReaderPoll);
  }
}

// Writes all of text to a file opened with O_NONBLOCK. While it takes no
// more (a FIFO whose reader is slow or has stopped reading), waits until it
// does, in steps, so that an interrupt ends the wait (errno EINTR then);
// false with errno set when a write fails.
bool WriteAllWaiting(int fd, std::string_view text, ReaderWait& wait) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      wait.Moved();
      continue;
    }
    if (n == 0) errno = ENOSPC;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    if (Interrupted()) {
      errno = EINTR;
      return false;
    }
    wait.Waits();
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

// Writes text into the special file that target found at path: true once
// written, false when something else stands there by the time it is opened
// (a symbolic link, a regular file, another file), which is then replaced
// in the usual way; the error (naming path) when that fails, the interrupt
// error when an interrupt ended the wait for a reader.
Expected<bool> WriteInPlace(const std::string& path, const OutputTarget& target,
                            std::string_view text, ReaderWait& wait) {
  const int fd = OpenSpecial(path, target, wait);
  if (fd < 0 && errno == ELOOP) return false;
  if (fd < 0) return InPlaceError(path, "cannot open");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != target.device || st.st_ino != target.inode) {
    ::close(fd);
    return false;
  }
  if (!WriteAllWaiting(fd, text, wait)) {
    Error failed = InPlaceError(path, "write failed");
    ::close(fd);
    return failed;
  }
  if (::close(fd) != 0) return Error{path, ErrnoText("close failed")};
  return true;
}

// Writes all of text to the standard stream fd as it is: a file at its
// place (a regular file where the shell put it, written on from its
// offset), a pipe, a terminal. One that takes no more is waited for in
// steps, a pipe's atomic size at a time so that no write blocks, and an
// interrupt ends the wait; the descriptor's own flags are left alone, as
// they are shared with whoever handed it over.
Expected<void> WriteToStream(const std::string& path, int fd, std::string_view text,
                             ReaderWait& wait) {
  if (Interrupted()) return InterruptError(path);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (!WriteAll(fd, text)) return Error{path, ErrnoText("write failed")};
    return {};
  }
  while (!text.empty()) {
    if (Interrupted()) {
      errno = EINTR;
      return InPlaceError(path, "write failed");
    }
    struct pollfd ready = {fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(kReaderPoll.count()));
    if (polled < 0 && errno != EINTR) return InPlaceError(path, "write failed");
    if (polled <= 0) {
      wait.Waits();
      continue;
    }
    const ssize_t n = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      wait.Moved();
      continue;
    }
    if (n == 0) errno = ENOSPC;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      return InPlaceError(path, "write failed");
  }
  return {};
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
  if (OutputTarget target = TargetOf(path, SpecialFiles::kRefused);
      target.way == OutputTarget::Way::kRefused) {
    Discard();
    path_ = path;
    Refuse(target.why);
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

Expected<void> ReplaceFile(const std::string& path, std::string_view text,
                           const WaitNotice& notice) {
  const OutputTarget target = TargetOf(path, SpecialFiles::kWrittenInPlace);
  ReaderWait wait(notice);
  switch (target.way) {
    case OutputTarget::Way::kRefused:
      return Error{path, target.why};
    case OutputTarget::Way::kDescriptor:
      return WriteToStream(path, target.descriptor, text, wait);
    case OutputTarget::Way::kInPlace: {
      const Expected<bool> inPlace = WriteInPlace(path, target, text, wait);
      if (!inPlace) return inPlace.error();
      if (*inPlace) return {};
      break;
    }
    case OutputTarget::Way::kBeside:
      break;
  }
  OutputFile file;
  if (Expected<void> opened = file.OpenBeside(path); !opened) return opened;
  file.Write(text);
  return file.Close();
}

}  // namespace platform
}  // namespace quarvel
