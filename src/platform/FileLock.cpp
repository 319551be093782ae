/*
 * Takes an exclusive flock by trying without blocking and sleeping between tries, so that an
 * interrupt can end the wait. The descriptor reaches fd_ only once the lock is held, and closing
 * it in Release lets the lock go.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/Interrupt.h"

namespace quarvel {
inline namespace platform {
namespace {
constexpr std::chrono::milliseconds kPollInterval{20};
}  // namespace

Expected<void> FileLock::Acquire(const std::string& path, std::chrono::milliseconds patience,
                                 const std::function<void()>& waiting) {
  // A lock still held on the same path would make the new descriptor's flock wait on this very
  // object.
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int why = errno;
    return SystemError(path, std::string("cannot open the lock: ") + std::strerror(why), why);
  }
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  // A lock taken without waiting, so that an interrupt is seen between tries.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // The message is made before close, which may change errno.
      Error failed{path, std::string("cannot lock: ") + std::strerror(errno)};
      ::close(fd);
      return failed;
    }
    if (Interrupted()) {
      ::close(fd);
      return InterruptError(path);
    }
    // With a patience of 0, waiting is called after the first failed try.
    if (!said && std::chrono::steady_clock::now() - start >= patience) {
      said = true;
      if (waiting) waiting();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  fd_ = fd;
  return {};
}

void FileLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
}  // namespace quarvel
