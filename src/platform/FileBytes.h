// A regular file read into memory whole, with one open and one read, so
// that a reader of its format never goes back to the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// Which file a path led to: its device and inode, as one fstat or stat
// tells them.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (through links); none when it cannot be
// had.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// A directory held open, in which files are then opened by their names
// alone: the path to it is looked up once, not again for every file.
class OpenDirectory {
 public:
  // The directory at path (the current one when path is empty); none when
  // it cannot be opened.
  static std::optional<OpenDirectory> Open(const std::string& path);

  OpenDirectory(OpenDirectory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OpenDirectory& operator=(OpenDirectory&& other) noexcept;
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory();

  int fd() const { return fd_; }

 private:
  explicit OpenDirectory(int fd) : fd_(fd) {}
  int fd_;
};

// Who besides its owner may write in a directory, as its mode tells it.
enum class DirectoryWriters { Owner, Group, Others };

// The writers of the directory held open, or of the one at path (the
// current one when path is empty); Owner when its mode cannot be had.
DirectoryWriters WritersOf(const OpenDirectory& directory);
DirectoryWriters WritersOf(const std::string& path);

// Whether a file of uid belongs to another user than the one running:
// neither that user nor root, who may write anywhere anyway.
bool IsOtherUser(std::uint32_t uid);

class FileBytes {
 public:
  // The bytes of the file at path, or the error (naming path) that says why
  // they cannot be had: it cannot be opened, is a directory or no regular
  // file (a FIFO does not make the open wait), is larger than maxSize (the
  // message is then tooLarge), or cannot be read whole.
  static Expected<FileBytes> Read(const std::string& path, std::uint64_t maxSize,
                                  std::string_view tooLarge);
  // As Read, but a path that leads to no file (ENOENT; ENOTDIR, a part of
  // it is no directory; ENAMETOOLONG, a name no file can have) answers no
  // bytes instead of an error, so that a search can go on to its next
  // place with one system call spent. A file that is there and does not
  // open (permission denied, an I/O error, too many levels of symbolic
  // links, no file descriptor left) is an error.
  static Expected<std::optional<FileBytes>> ReadIfPresent(const std::string& path,
                                                          std::uint64_t maxSize,
                                                          std::string_view tooLarge);
  // As ReadIfPresent, for the file name in directory, whose path (named in
  // an error) is path.
  static Expected<std::optional<FileBytes>> ReadIfPresent(const OpenDirectory& directory,
                                                          const std::string& name,
                                                          const std::string& path,
                                                          std::uint64_t maxSize,
                                                          std::string_view tooLarge);

  // The bytes stay where they are when the object is moved.
  std::span<const std::byte> bytes() const { return {data_.get(), size_}; }
  // The file they were read from, as its fstat told, and its owner.
  FileIdentity identity() const { return identity_; }
  std::uint32_t owner() const { return owner_; }

 private:
  // The bytes of the open file fd, whose name is path.
  static Expected<FileBytes> ReadOpen(int fd, const std::string& path, std::uint64_t maxSize,
                                      std::string_view tooLarge);
  // The bytes of the file that open answered for path: none when it could
  // not be opened, for want of the file or of the right to read it.
  static Expected<std::optional<FileBytes>> ReadIfOpened(int opened, const std::string& path,
                                                         std::uint64_t maxSize,
                                                         std::string_view tooLarge);
  FileBytes(std::unique_ptr<std::byte[]> data, std::size_t size, FileIdentity identity,
            std::uint32_t owner)
      : data_(std::move(data)), size_(size), identity_(identity), owner_(owner) {}

  std::unique_ptr<std::byte[]> data_;
  std::size_t size_ = 0;
  FileIdentity identity_;
  std::uint32_t owner_ = 0;
};

}  // namespace platform
}  // namespace quarvel
