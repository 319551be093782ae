// The one search for a program by name, as exec does it: the run's search
// path (PATH, or the system's default path when PATH is unset), read once
// into the run's Environment, and the file that a name stands for on it.
#pragma once

#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// The search path of a run whose PATH is pathVariable (nullptr when PATH
// is not set): PATH as it stands, an empty one included (which names the
// current directory); when it is unset, the system's default search path
// (confstr(_CS_PATH)), as execvp uses then, or "/bin:/usr/bin" when the
// system gives none.
std::string SearchPathOf(const char* pathVariable);

// The file that exec runs for program, found as execvp finds it: a name
// with a "/" is that file; any other name is looked up in the directories of
// searchPath (separated by ":", an empty entry being the current directory),
// and the first executable regular file of that name is the answer. The
// error (naming program) when there is none: its errnum is EACCES when some
// directory holds the name but not as an executable regular file, ENOENT
// otherwise.
Expected<std::string> FindExecutable(std::string_view program, std::string_view searchPath);

}  // namespace platform
}  // namespace quarvel
