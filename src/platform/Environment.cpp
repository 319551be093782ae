/*
 * Gathers the host's settings into one Environment by value, using small helpers that supply a
 * default where a variable is missing. ReadEnvironment fills the members in an order that matters,
 * since the tool prefix is looked up on the search path and the default library lies relative to
 * the program's directory. Directories built here get their closing "/" so that callers can append
 * a name directly.
 */
#include "platform/Environment.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ProgramSearch.h"
#include "platform/ToolPrefix.h"

namespace quarvel {
inline namespace platform {
namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ProgramDir(std::string_view argv0) {
  char buffer[PATH_MAX];
  // readlink writes no closing NUL, so the string is built from the count n; on failure argv0
  // stands in.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0);
  const auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

std::string M2LibDir(const char* variable, const std::string& programDir) {
  // A variable set to nothing gives an empty prefix, not the default, because WithSlash leaves an
  // empty string alone.
  if (variable != nullptr) return WithSlash(variable);
  return programDir + "../lib/m2lv3/";
}

std::string TempDirPath() {
  std::string base = Getenv("TMPDIR");
  if (base.empty()) base = "/tmp";
  // With TMPDIR "/var/tmp" and user 1000 this gives "/var/tmp/quarvel-1000/".
  return WithSlash(base) + "quarvel-" + std::to_string(::getuid()) + "/";
}

std::string ProgramName(std::string_view argv0) {
  const auto slash = argv0.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  return name.empty() ? "?" : std::string(name);
}

}  // namespace

Environment ReadEnvironment(std::string_view argv0) {
  Environment env;
  env.searchPath = SearchPathOf(std::getenv("PATH"));
  env.toolPrefix = ToolPrefixOf(std::getenv("QUARVEL_TOOLPREFIX"), env.searchPath);
  env.programDir = ProgramDir(argv0);
  const char* m2Lib = std::getenv("QUARVEL_M2LIB");
  env.m2Lib = M2LibDir(m2Lib, env.programDir);
  env.m2LibFromVariable = m2Lib != nullptr;
  env.tempDir = TempDirPath();
  env.programName = ProgramName(argv0);
  env.depFile = Getenv("QUARVEL_DEPFILE");
  env.quiet = Getenv("QUARVEL_QUIET") == "1";
  return env;
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

}  // namespace platform
}  // namespace quarvel
