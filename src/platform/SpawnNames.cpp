/*
 * Builds two independent strings for a child run: a label ending in this process's identifier, and
 * a program path stripped of quotes before its prefix is examined.
 */
#include "platform/SpawnNames.h"

#include <string>

#include "platform/FileTests.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace platform {
namespace {

constexpr std::size_t kProcessNameMax = 130;
constexpr std::string_view kProgDir = "PROGDIR:";

// The length check keeps a lone quote from counting as both ends, where the caller's size() - 2
// would wrap around.
bool IsQuoted(std::string_view text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The absolute path of "PROGDIR:"; the unresolved host directory when the
// path cannot be had.
std::string ProgramDirPath(const Environment& env) {
  const std::string& dir = env.programDir;
  std::string full = FullPath(dir);
  return full.empty() ? dir : full;
}

}  // namespace

std::string SpawnProcessName(std::string_view processName) {
  const std::string suffix = "-" + std::to_string(ProcessId());
  if (processName.empty()) return "spawn$" + suffix;
  // Only the name is cut, never the identifier: "-1234" takes 5 characters and leaves 125.
  const std::size_t room = kProcessNameMax > suffix.size() ? kProcessNameMax - suffix.size() : 0;
  return std::string(processName.substr(0, room)) + suffix;
}

std::string SpawnCommandPath(const Environment& env, std::string_view program) {
  if (IsQuoted(program)) program = program.substr(1, program.size() - 2);
  if (!StartsWithNoCase(program, kProgDir)) return std::string(program);
  std::string path = ProgramDirPath(env);
  // With directory "/opt/q", "PROGDIR:as" becomes "/opt/q/as"; an existing separator is not
  // doubled.
  if (path.empty() || (path.back() != '/' && path.back() != ':')) path.push_back('/');
  path.append(program.substr(kProgDir.size()));
  return path;
}

}  // namespace platform
}  // namespace quarvel
