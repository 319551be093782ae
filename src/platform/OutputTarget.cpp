#include "platform/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace platform {
namespace {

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

// Whether status is that of a FIFO, a device or a socket.
bool IsSpecial(const struct stat& status) {
  return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ||
         S_ISSOCK(status.st_mode);
}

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

Expected<void> CheckChildOutput(const std::string& path, bool inPlace) {
  struct stat status = {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  if (S_ISDIR(status.st_mode)) return SystemError(path, std::strerror(EISDIR), EISDIR);
  if (IsSpecial(status) && !(inPlace && IsWrittenInPlace(path))) {
    return Error{path, std::string(S_ISFIFO(status.st_mode) ? "a FIFO" : "a device or socket") +
                           " stands there, which the output would replace"};
  }
  if (!S_ISLNK(status.st_mode) || status.st_uid != ::getuid()) return {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return Error{path, "a symbolic link to a directory"};
  return {};
}

}  // namespace platform
}  // namespace quarvel
