#include "platform/Host.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quarvel::host {
namespace {

std::string g_argv0;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool OnPath(const std::string& program) {
  const std::string path = Getenv("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void SetArgv0(const char* argv0) { g_argv0 = argv0 ? argv0 : ""; }

std::string ToolPrefix() {
  if (const char* prefix = std::getenv("QUARVEL_TOOLPREFIX")) return prefix;
  if (OnPath("ppc-amigaos-as")) return "ppc-amigaos-";
  if (OnPath("powerpc-linux-gnu-as")) return "powerpc-linux-gnu-";
  return "ppc-amigaos-";
}

std::string M2LibDir() {
  const std::string lib = Getenv("QUARVEL_M2LIB");
  if (std::getenv("QUARVEL_M2LIB") != nullptr) return WithSlash(lib);
  return ProgramDir() + "../lib/m2lv3/";
}

std::string ProgramDir() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : g_argv0;
  const auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

std::string TempDirPath() {
  std::string base = Getenv("TMPDIR");
  if (base.empty()) base = "/tmp";
  return WithSlash(base) + "quarvel-" + std::to_string(::getuid()) + "/";
}

std::string TempDir(std::string* reason) {
  std::string dir = TempDirPath();
  dir.pop_back();
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = dir + ": " + why;
    return std::string();
  };
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return refuse(std::string("cannot create: ") + std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refuse("not a directory (or a symbolic link)");
  if (st.st_uid != ::getuid()) return refuse("owned by another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refuse("writable by group or others");
  return dir + "/";
}

std::string ResolveAssign(std::string_view amigaPath) {
  struct Assign {
    std::string_view name;
    std::string (*value)();
  };
  static constexpr Assign kAssigns[] = {
      {"SDK:gcc/bin/", &ToolPrefix},
      {"M2Lv3:", &M2LibDir},
      {"PROGDIR:", &ProgramDir},
  };
  for (const auto& assign : kAssigns) {
    if (StartsWithNoCase(amigaPath, assign.name))
      return assign.value() + std::string(amigaPath.substr(assign.name.size()));
  }
  return std::string(amigaPath);
}

std::string ResolveTypedPath(std::string_view typed) {
  struct Assign {
    std::string_view name;
    std::string (*value)();
  };
  static constexpr Assign kAssigns[] = {
      {"M2Lv3:", &M2LibDir},
      {"T:", &TempDirPath},
      {"PROGDIR:", &ProgramDir},
  };
  for (const auto& assign : kAssigns) {
    if (StartsWithNoCase(typed, assign.name))
      return assign.value() + std::string(typed.substr(assign.name.size()));
  }
  return std::string(typed);
}

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string FullPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

std::string ProgramName() {
  const auto slash = g_argv0.find_last_of('/');
  std::string name = slash == std::string::npos ? g_argv0 : g_argv0.substr(slash + 1);
  return name.empty() ? "?" : name;
}

long ProcessId() { return static_cast<long>(::getpid()); }

}  // namespace quarvel::host

namespace quarvel {

void AbsoluteFileSpec(std::string_view name, std::string& result) {
  result.clear();
  // As with a lock on an empty name, the empty name is the current directory.
  const std::string hostName = name.empty() ? "." : host::ResolveAssign(name);
  result = host::FullPath(hostName);
}

}  // namespace quarvel
