// The tests of a path that the object-file search and its report make:
// whether it names a directory, whether it may be read, and its full path.
#pragma once

#include <string>

namespace quarvel {
inline namespace platform {

// Whether path names an existing directory (a link to one counts).
bool IsDirectory(const std::string& path);

// The existence test of the object-file search: the path exists (file or
// directory) and may be read.
bool IsReadable(const std::string& path);

// The absolute path of an existing file or directory; empty on failure.
std::string FullPath(const std::string& path);

}  // namespace platform
}  // namespace quarvel
