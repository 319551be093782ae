/*
 * Gives a tool a private directory to write in, moves its results over their targets, and clears
 * the directory away. Make sweeps old leftovers, creates the directory and keeps a descriptor to
 * it; Holds, Place and the emptying in Remove work through that descriptor rather than the path,
 * so they reach the same directory even if its name is changed. Place returns a record of the file
 * that StillPlaced can compare with the target later. The destructor calls Remove, so whatever was
 * not placed by then is deleted.
 */
#include "platform/ToolDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Temporaries.h"

namespace quarvel {
inline namespace platform {
namespace {

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Uses lstat so that a symbolic link put at the name is seen as the link, not as what it leads to.
// Any change of status moves the change time, so a chmod or a write also counts as a replacement.
Expected<void> StillPlaced(const PlacedFile& placed) {
  struct stat now = {};
  if (::lstat(placed.path.c_str(), &now) != 0) {
    // Saved first, as building the message may change errno.
    const int why = errno;
    return SystemError(placed.path, std::string("gone: ") + std::strerror(why), why);
  }
  // A new file may get the inode of one removed: its change time tells
  // it, as it tells a rename or a link of the file itself.
  if (static_cast<std::uint64_t>(now.st_dev) != placed.device ||
      static_cast<std::uint64_t>(now.st_ino) != placed.inode ||
      now.st_ctim.tv_sec != placed.changedSeconds ||
      now.st_ctim.tv_nsec != placed.changedNanoseconds)
    return Error{placed.path, "replaced, renamed or linked by someone else"};
  return {};
}

Expected<ToolDir> ToolDir::Make(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  RemoveStaleTemporaries(directory);
  const std::size_t slash = target.rfind('/');
  // Keeps the target's own prefix, so "Out/Main" gives "Out/Main.tools.quarvel-" and so on, while
  // a bare "Main" stays a bare name. mkdtemp then replaces the final six X in place.
  std::string path = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  path += TemporaryTemplate(LastComponent(target) + std::string(kToolDirSuffix));
  if (::mkdtemp(path.data()) == nullptr) {
    return Error{directory, std::string("cannot make a directory for the tool's output: ") +
                                std::strerror(errno)};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    ::rmdir(path.c_str());
    return SystemError(path, std::string("cannot open the tool's directory: ") + std::strerror(why),
                       why);
  }
  struct stat own = {};
  // Checks what was actually opened, not the name: any permission bit for group or others is
  // enough to refuse it.
  if (::fstat(fd, &own) != 0 || own.st_uid != ::geteuid() || (own.st_mode & 077) != 0) {
    ::close(fd);
    return Error{path, "the tool's directory is not this user's alone"};
  }
  struct stat viaProc = {};
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // Without a usable /proc the stat fails or finds another file, and ChildPath falls back to the
  // plain path.
  const bool throughProc = ::stat(proc.c_str(), &viaProc) == 0 && SameFile(viaProc, own);
  return ToolDir(std::move(path), fd, throughProc);
}

// The source is left with descriptor -1, which makes its Remove return at once; otherwise
// destroying it would delete the directory the new object owns.
ToolDir::ToolDir(ToolDir&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      throughProc_(other.throughProc_) {}

ToolDir::~ToolDir() { Remove(); }

std::string ToolDir::ChildPath(std::string_view name, int slot) const {
  // The child resolves /proc/self itself, so the number must be the descriptor in the child, not
  // fd_: slot 1 gives /proc/self/fd/11/.
  std::string path = throughProc_
                         ? "/proc/self/fd/" + std::to_string(kChildDirectoryFd + slot) + "/"
                         : path_ + "/";
  return path.append(name);
}

bool ToolDir::Holds(std::string_view name) const {
  struct stat status = {};
  return ::fstatat(fd_, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

Expected<PlacedFile> ToolDir::Place(std::string_view name, const std::string& target,
                                    bool sync) const {
  const std::string entry(name);
  // O_NONBLOCK keeps the open from hanging on a FIFO left at the name; the type check below then
  // refuses it.
  const int file = ::openat(fd_, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const auto fail = [&](const char* what) {
    // Read before close, which may overwrite it.
    const int why = errno;
    if (file >= 0) ::close(file);
    return SystemError(target, std::string(what) + ": " + std::strerror(why), why);
  };
  if (file < 0) return fail("the tool left no file for it");
  struct stat status = {};
  if (::fstat(file, &status) != 0) return fail("cannot look at the tool's file");
  if (!S_ISREG(status.st_mode)) {
    // No call has failed here, so errno is set for fail to report.
    errno = EINVAL;
    return fail("the tool left something other than a file");
  }
  if (sync && ::fsync(file) != 0) return fail("cannot write it to the disk");
  if (::renameat(fd_, entry.c_str(), AT_FDCWD, target.c_str()) != 0)
    return fail("cannot put it in place");
  // Looked at again because the rename can move the change time, and StillPlaced compares with the
  // value after it. The target has already been replaced by now, so a failure here does not bring
  // the old one back.
  if (::fstat(file, &status) != 0) return fail("cannot look at it in place");
  ::close(file);
  return PlacedFile{target, static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_ctim.tv_sec),
                    static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

void ToolDir::Remove() {
  if (fd_ < 0) return;
  // closedir closes the descriptor it was given, so the listing gets a duplicate and fd_ stays
  // usable for the removals and the comparison below.
  const int listed = ::dup(fd_);
  const std::unique_ptr<DIR, DirCloser> dir(listed < 0 ? nullptr : ::fdopendir(listed));
  if (!dir && listed >= 0) ::close(listed);
  if (dir) {
    // The names first, then the removals, so that the listing is not read
    // while it changes.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    for (const std::string& name : names) ::unlinkat(fd_, name.c_str(), 0);
  }
  // Only the directory made here: not one that someone put at its name.
  struct stat own = {}, atName = {};
  if (::fstat(fd_, &own) == 0 && ::lstat(path_.c_str(), &atName) == 0 && SameFile(own, atName))
    ::rmdir(path_.c_str());
  ::close(std::exchange(fd_, -1));
}

Expected<void> SyncToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    // ELOOP is what O_NOFOLLOW yields for a symbolic link at the name; like a missing file, it
    // counts as success.
    if (why == ENOENT || why == ELOOP) return {};
    return SystemError(path, std::string("cannot be written to the disk: ") + std::strerror(why),
                       why);
  }
  struct stat status = {};
  // Stays 0 for anything but a regular file or directory, which is closed without a sync.
  int why = 0;
  if (::fstat(fd, &status) != 0) {
    why = errno;
  } else if ((S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && ::fsync(fd) != 0) {
    why = errno;
  }
  ::close(fd);
  if (why != 0)
    return SystemError(path, std::string("cannot be written to the disk: ") + std::strerror(why),
                       why);
  return {};
}

}  // namespace platform
}  // namespace quarvel
