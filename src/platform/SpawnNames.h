// The name and the path under which a tool is run: the process name that
// labels the messages about the child, and the program's path with its
// quotes and "PROGDIR:" resolved.
#pragma once

#include <string>
#include <string_view>

#include "platform/Environment.h"

namespace quarvel {
inline namespace platform {

// The child's process name: processName cut so that, with the suffix "-"
// and the identifier of the running process, it stays within 130
// characters; "spawn$" and the suffix when processName is empty. The host
// has no process names; the name labels the messages about the child.
std::string SpawnProcessName(std::string_view processName);

// The path of the program to run: one pair of enclosing double quotes
// removed, and a leading "PROGDIR:" (letter case ignored) replaced by the
// absolute path of the program's own directory.
std::string SpawnCommandPath(const Environment& env, std::string_view program);

}  // namespace platform
}  // namespace quarvel
