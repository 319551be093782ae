/*
 * Resolves a bare program name by trying each search path entry from left to right and stopping at
 * the first executable regular file. The path comes in as an argument, as SearchPathOf yields it,
 * so a search itself never consults the environment.
 */
#include "platform/ProgramSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarvel {
inline namespace platform {
namespace {

// Whether path names an executable regular file (a link to one counts), by
// the effective user and group, as exec judges it.
bool IsExecutableFile(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool Exists(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string SearchPathOf(const char* pathVariable) {
  if (pathVariable != nullptr) return pathVariable;
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size <= 1) return "/bin:/usr/bin";
  // The size from confstr counts the terminating NUL, so the buffer has room for it and the resize
  // then drops it.
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), path.size());
  path.resize(size - 1);
  return path;
}

Expected<std::string> FindExecutable(std::string_view program, std::string_view searchPath) {
  const auto none = [program](int error) {
    return SystemError(std::string(program), std::strerror(error), error);
  };
  if (program.empty()) return none(ENOENT);
  // Returned unchecked: a missing file shows up only when the caller executes it.
  if (program.find('/') != std::string_view::npos) return std::string(program);
  bool seen = false;
  for (std::size_t start = 0;;) {
    // Without a further colon, npos is cut to the path's length. For "ls", "/bin:" gives
    // "/bin/ls", then plain "ls".
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    std::string candidate(searchPath.substr(start, end - start));
    if (!candidate.empty() && candidate.back() != '/') candidate.push_back('/');
    candidate.append(program);
    if (IsExecutableFile(candidate)) return candidate;
    seen = seen || Exists(candidate);
    if (end == searchPath.size()) break;
    start = end + 1;
  }
  return none(seen ? EACCES : ENOENT);
}

}  // namespace platform
}  // namespace quarvel
