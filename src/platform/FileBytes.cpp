#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace quarvel {
inline namespace platform {
namespace {

// The file descriptor of Read, closed on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor a second time, perhaps after its number had been given
  // to another file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // A failed open leaves -1 here, and there is nothing to close.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads size bytes from the start of the file; the reason on error.
std::string ReadAll(int fd, std::byte* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // One call may return less than asked: of 100 bytes the first may give 60, and the next then
    // asks for 40 at offset 60. An empty file skips the loop and succeeds.
    const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 is the end of the file before size bytes, so it is shorter than fstat said.
    if (n <= 0) return n < 0 ? std::strerror(errno) : "file shrank while being read";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  // No open is needed, so this also answers for directories and for files the user may not read.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

Expected<FileBytes> FileBytes::ReadOpen(int fd, const std::string& path, std::uint64_t maxSize,
                                        std::string_view tooLarge) {
  const auto refuse = [&path](std::string why) { return Error{path, std::move(why)}; };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return refuse("is a directory");
  if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > maxSize) return refuse(std::string(tooLarge));
  const auto size = static_cast<std::size_t>(info.st_size);
  std::unique_ptr<std::byte[]> data;
  try {
    data = std::make_unique_for_overwrite<std::byte[]>(size);
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory to read the file");
  }
  if (std::string why = ReadAll(fd, data.get(), size); !why.empty()) return refuse(std::move(why));
  return FileBytes(
      std::move(data), size,
      {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
      static_cast<std::uint32_t>(info.st_uid));
}

// O_NONBLOCK: a FIFO planted under the file's name must not hang the open;
// it is refused as not a regular file.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

Expected<FileBytes> FileBytes::Read(const std::string& path, std::uint64_t maxSize,
                                    std::string_view tooLarge) {
  const FileDescriptor fd(::open(path.c_str(), kOpenFlags));
  if (fd.get() < 0) {
    const int why = errno;
    return SystemError(path, std::strerror(why), why);
  }
  return ReadOpen(fd.get(), path, maxSize, tooLarge);
}

namespace {

DirectoryWriters WritersOfMode(mode_t mode) {
  if ((mode & S_IWOTH) != 0) return DirectoryWriters::Others;
  if ((mode & S_IWGRP) != 0) return DirectoryWriters::Group;
  return DirectoryWriters::Owner;
}

}  // namespace

DirectoryWriters WritersOf(const OpenDirectory& directory) {
  struct stat info {};
  if (::fstat(directory.fd(), &info) != 0) return DirectoryWriters::Owner;
  return WritersOfMode(info.st_mode);
}

DirectoryWriters WritersOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.empty() ? "." : path.c_str(), &info) != 0) return DirectoryWriters::Owner;
  return WritersOfMode(info.st_mode);
}

bool IsOtherUser(std::uint32_t uid) { return uid != 0 && uid != ::geteuid(); }

std::optional<OpenDirectory> OpenDirectory::Open(const std::string& path) {
  // O_PATH where there is one: the directory is only searched, not read.
#ifdef O_PATH
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  // Opening with O_RDONLY needs read permission on the directory, which O_PATH does not.
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const int fd = ::open(path.empty() ? "." : path.c_str(), kFlags);
  if (fd < 0) return std::nullopt;
  return OpenDirectory(fd);
}

OpenDirectory& OpenDirectory::operator=(OpenDirectory&& other) noexcept {
  // Without this test a move to itself would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

Expected<std::optional<FileBytes>> FileBytes::ReadIfPresent(const std::string& path,
                                                            std::uint64_t maxSize,
                                                            std::string_view tooLarge) {
  return ReadIfOpened(::open(path.c_str(), kOpenFlags), path, maxSize, tooLarge);
}

Expected<std::optional<FileBytes>> FileBytes::ReadIfPresent(const OpenDirectory& directory,
                                                            const std::string& name,
                                                            const std::string& path,
                                                            std::uint64_t maxSize,
                                                            std::string_view tooLarge) {
  // The name is looked up from the open directory; path serves only for the messages.
  return ReadIfOpened(::openat(directory.fd(), name.c_str(), kOpenFlags), path, maxSize, tooLarge);
}

Expected<std::optional<FileBytes>> FileBytes::ReadIfOpened(int opened, const std::string& path,
                                                           std::uint64_t maxSize,
                                                           std::string_view tooLarge) {
  const FileDescriptor fd(opened);
  if (fd.get() < 0) {
    // Only a path that leads to no file sends a search on (no such file, a
    // part that is no directory, or a name longer than any file's can be);
    // a file that is there and will not open (no right to read it, an I/O
    // error, a loop of links) is an error, not a reason to take a copy
    // found further on.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
      return std::optional<FileBytes>();
    }
    const int why = errno;
    return SystemError(path, std::strerror(why), why);
  }
  Expected<FileBytes> bytes = ReadOpen(fd.get(), path, maxSize, tooLarge);
  if (!bytes) return std::move(bytes.error());
  return std::optional<FileBytes>(std::move(*bytes));
}

}  // namespace platform
}  // namespace quarvel
