// The AmigaOS assigns of a path ("SDK:gcc/bin/", "M2Lv3:", "PROGDIR:",
// "T:") resolved to the host directories the run's Environment holds. Every
// AmigaOS device name of the POSIX build is resolved here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "platform/Environment.h"

namespace quarvel {
inline namespace platform {

// Replaces a leading assign ("SDK:gcc/bin/", "M2Lv3:", "PROGDIR:", letter
// case ignored) with its host directory prefix; other names are returned
// unchanged. "T:" is not resolved here: it can be refused, so its users call
// TempDir and handle the refusal.
std::string ResolveAssign(const Environment& env, std::string_view amigaPath);

// A path typed on the command line: a leading "M2Lv3:", "T:" or "PROGDIR:"
// (letter case ignored) becomes the assign's host directory, as the program
// itself resolves it: "T:" the checked real path that TempDir answers, the
// one the link script is written in (when TempDir refuses it, the path as
// TMPDIR names it, and the link sequence, asking again, refuses the link
// before it writes anything); any other name, another device name
// included, is returned unchanged.
std::string ResolveTypedPath(const Environment& env, std::string_view typed);

}  // namespace platform
}  // namespace quarvel
