// Where the assembler and ld write: a directory of the link's own, made
// fresh beside the outputs with mode 0700, so that no one else can plant a
// link, a hard link or a file of their own at a name the tool writes. Once
// the tool has succeeded each output is renamed into place (one file
// system, as the directory is beside it); the directory goes when the run
// of the tool ends, however it ends, and one that a killed run left is
// removed by a later run (platform/Temporaries.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// The lowest descriptor under which a child gets the tool directories that
// RunProgram hands it (the first, the second, ...), so that the paths it is
// given into them (ToolDir::ChildPath) read the same in every run.
inline constexpr int kChildDirectoryFd = 10;

// A file renamed into place, as it was once there: a later look tells
// whether the name still leads to it, untouched by a rename or a link.
struct PlacedFile {
  std::string path;
  std::uint64_t device = 0, inode = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
};

// Success when path still names the file placed, not renamed away and
// back, nor replaced; the error (naming the path) otherwise.
Expected<void> StillPlaced(const PlacedFile& placed);

class ToolDir {
 public:
  // A new tool directory for the output at target, in target's directory
  // and named after it (Main.tools.quarvel-PID-TAG-XXXXXX), after those
  // that killed runs left there are removed. The error (naming the
  // directory it was to be made in) when it cannot be made.
  static Expected<ToolDir> Make(const std::string& target);

  ToolDir(ToolDir&& other) noexcept;
  ToolDir& operator=(ToolDir&&) = delete;
  ToolDir(const ToolDir&) = delete;
  ~ToolDir();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // The path of name inside, for a child that RunProgram gave this
  // directory as its slot-th: through the descriptor it holds, so that a
  // directory renamed or swapped at path changes nothing, where the host
  // has /proc; else path and name.
  std::string ChildPath(std::string_view name, int slot) const;

  // Whether the tool left a file of name inside.
  bool Holds(std::string_view name) const;

  // Renames the file name inside over target (a link there is replaced, not
  // followed), after writing its data to the disk first when sync. The file
  // as placed, or the error naming target.
  Expected<PlacedFile> Place(std::string_view name, const std::string& target, bool sync) const;

 private:
  ToolDir(std::string path, int fd, bool throughProc)
      : path_(std::move(path)), fd_(fd), throughProc_(throughProc) {}
  void Remove();

  std::string path_;
  int fd_ = -1;
  bool throughProc_ = false;
};

// Writes what is cached of the file or directory at path to the disk. The
// error naming path; nothing to do for a path that names something else
// (a device, a FIFO) or nothing.
Expected<void> SyncToDisk(const std::string& path);

}  // namespace platform
}  // namespace quarvel
