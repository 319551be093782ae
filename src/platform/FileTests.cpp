/*
 * Answers simple questions about a path through stat, access and realpath, with failure reported
 * as false or an empty string.
 */
#include "platform/FileTests.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quarvel {
inline namespace platform {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string FullPath(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails unless the whole path exists, so a missing file gives "".
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

}  // namespace platform
}  // namespace quarvel
