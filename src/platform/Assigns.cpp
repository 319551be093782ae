/*
 * Swaps a leading AmigaOS device name for a host directory string taken from the Environment. Both
 * public functions pass Resolve a table of prefixes and members; ResolveTypedPath handles "T:"
 * before that, because its directory comes from TempDir, which can refuse.
 */
#include "platform/Assigns.h"

#include <initializer_list>
#include <string>

#include "platform/TempDir.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace platform {
namespace {

struct Assign {
  std::string_view name;
  const std::string Environment::*value;
};

std::string Resolve(const Environment& env, std::string_view path,
                    std::initializer_list<Assign> assigns) {
  // The first match wins. Nothing is put between the two parts, so the host value must bring its
  // own "/": with m2Lib "/lib/m2/", "M2Lv3:A.o" becomes "/lib/m2/A.o".
  for (const auto& assign : assigns) {
    if (StartsWithNoCase(path, assign.name))
      return env.*assign.value + std::string(path.substr(assign.name.size()));
  }
  return std::string(path);
}

}  // namespace

std::string ResolveAssign(const Environment& env, std::string_view amigaPath) {
  return Resolve(env, amigaPath,
                 {{"SDK:gcc/bin/", &Environment::toolPrefix},
                  {"M2Lv3:", &Environment::m2Lib},
                  {"PROGDIR:", &Environment::programDir}});
}

std::string ResolveTypedPath(const Environment& env, std::string_view typed) {
  constexpr std::string_view kTemp = "T:";
  if (StartsWithNoCase(typed, kTemp)) {
    Expected<std::string> checked = TempDir(env);
    const std::string dir = checked ? std::move(*checked) : env.tempDir;
    ConsumeError(checked);
    return dir + std::string(typed.substr(kTemp.size()));
  }
  return Resolve(env, typed,
                 {{"M2Lv3:", &Environment::m2Lib}, {"PROGDIR:", &Environment::programDir}});
}

}  // namespace platform
}  // namespace quarvel
