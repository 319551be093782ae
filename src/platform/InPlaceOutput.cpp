#include "platform/InPlaceOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Interrupt.h"

namespace quarvel {
inline namespace platform {
namespace {

// What failed and why, to follow "path: ".
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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

// Whether st is the special file that target found: a special file of the
// user's or root's own with its device and inode numbers (a file made since
// in its place may have taken the freed number).
bool IsTheSpecialFile(const struct stat& st, const OutputTarget& target) {
  return st.st_dev == target.device && st.st_ino == target.inode &&
         (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ||
          S_ISSOCK(st.st_mode)) &&
         (st.st_uid == 0 || st.st_uid == ::getuid());
}

// Whether the special file that target found is still what stands at
// path; errno is left as it was.
bool StillThere(const std::string& path, const OutputTarget& target) {
  const int saved = errno;
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0 && IsTheSpecialFile(st, target);
  errno = saved;
  return there;
}

// Whether the FIFO that target found is still what stands at path.
bool StillTheFifo(const std::string& path, const OutputTarget& target) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && IsTheSpecialFile(st, target);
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

}  // namespace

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

Expected<bool> WriteInPlace(const std::string& path, const OutputTarget& target,
                            std::string_view text, const WaitNotice& notice) {
  ReaderWait wait(notice);
  const int fd = OpenSpecial(path, target, wait);
  // Something else at path by now, or nothing (the FIFO was removed or
  // swapped while the run waited for its reader): replaced as usual.
  if (fd < 0 && (errno == ELOOP || (errno != EINTR && !StillThere(path, target)))) return false;
  if (fd < 0) return InPlaceError(path, "cannot open");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsTheSpecialFile(st, target)) {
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

Expected<void> WriteToStream(const std::string& path, int fd, std::string_view text,
                             const WaitNotice& notice) {
  ReaderWait wait(notice);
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

}  // namespace platform
}  // namespace quarvel
