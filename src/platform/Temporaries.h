// The names of the temporary files a run makes (an output written beside
// its target, the graph files of quarvel-query), and the removal of those
// that a run killed outright (SIGKILL, a crash, a power cut) left behind.
//
// A temporary is named stem, ".quarvel-", the writing process's id, "-",
// the tag of the host it runs on, "-" and six letters or digits that make
// the name unique (Out/Main_start.asm.quarvel-4711-0a1b2c3d-Xy12Zq). From
// the name alone a later run tells whether the writer was a process it can
// see, and whether that process is gone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace platform {

// This host's tag: eight hexadecimal digits of a hash of the host name and
// the process-id namespace, so that process ids are compared only where
// they mean the same process: not across the hosts that share a directory
// over NFS, nor across containers.
const std::string& HostTag();

// The template of a temporary of this process for stem, as mkostemp takes
// it: the name above with "XXXXXX" for its last six characters.
std::string TemporaryTemplate(std::string_view stem);

// The id of the process that wrote the temporary named name (a file name,
// without a directory) on the host of tag; nullopt when name is not such a
// temporary (another naming, another host's tag, no stem).
std::optional<long> TemporaryWriter(std::string_view name, std::string_view tag);

// What ends the stem of a tool directory (platform/ToolDir.h):
// Out/Main.tools.quarvel-4711-0a1b2c3d-Xy12Zq.
inline constexpr std::string_view kToolDirSuffix = ".tools";

// Removes from directory the temporaries of this host whose writer is gone:
// a regular file (never a link or anything else) of this user's own whose
// name is a temporary of this host's tag, and whose process id names no
// process of this host; and a tool directory of this user's own so named,
// with the files and links in it (one that holds anything else stays). Anything else, and another
// user's file above all, stays. A directory that cannot be read is left as it is: the removal is a
// courtesy to the user, never a reason for a run to fail.
void RemoveStaleTemporaries(const std::string& directory);

// The directory of path for RemoveStaleTemporaries: what comes before its
// last "/" ("/" for a file at the root), "." for a name without one.
std::string DirectoryOf(std::string_view path);

}  // namespace platform
}  // namespace quarvel
