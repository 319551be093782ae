// What stands at an output's name decides how the output is written there:
// the one rule for every file the programs write themselves, and what may
// stand where a child's output goes.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// Whether an output may be written into a special file at its name: an
// output that only people and programs read once (a depfile, a query's
// output) may; one that a tool reads back by name (the startup source, the
// link script) may not.
enum class SpecialFiles { kWrittenInPlace, kRefused };

// How an output is written at its name, the one rule for every file the
// programs write themselves:
// - nothing there, a regular file (whoever owns it, however many names it
//   has), a symbolic link (to anything): a new file is written beside the
//   name and renamed over it, so a link is replaced, never followed, and a
//   hard-linked file is replaced, never written into;
// - a directory: refused;
// - a device, FIFO or socket named directly, of the user's or root's own
//   and with no other name: written in place (kRefused: refused);
// - one of another user's, or with another name: replaced like a regular
//   file, as it may have been put there for the run to write into (where
//   the directory does not allow that, the rename fails with the reason);
// - a name of a descriptor of the run ("/dev/fd/N", "/proc/self/fd/N", or
//   a link of root's to one, as the standard streams' names in /dev are):
//   written to that descriptor when the run was handed it open for writing
//   (kRefused: refused), refused otherwise, and never replaced.
struct OutputTarget {
  enum class Way { kBeside, kInPlace, kDescriptor, kRefused };
  Way way = Way::kBeside;
  int descriptor = -1;  // kDescriptor: the stream's descriptor
  dev_t device = 0;     // kInPlace: the special file found there
  ino_t inode = 0;
  std::string why;  // kRefused: the reason, to follow "path: "
};
OutputTarget TargetOf(const std::string& path, SpecialFiles special);

// Whether ReplaceFile writes path in place (a special file or a standard
// stream), so that it keeps nothing for a later reader.
bool IsWrittenInPlace(const std::string& path);

// Whether a child's output may be put at path: not when a directory stands
// there, or a symbolic link of this user's own that leads to one, since a
// tool writes into such a directory under a name of its own choosing (ld's
// -Map DIR writes DIR/NAME.map); nor a FIFO, a device or a socket, which a
// tool's output renamed into place would replace, unless inPlace allows
// the child to write one as it stands where IsWrittenInPlace says so
// (of the user's or root's own, or a stream of the run's). The error names
// the path and why; nothing there, a file, or a link that the output
// replaces is fine.
Expected<void> CheckChildOutput(const std::string& path, bool inPlace = false);

}  // namespace platform
}  // namespace quarvel
