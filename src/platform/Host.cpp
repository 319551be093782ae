/*
 * Gathers the host's settings into one Environment and answers questions about paths from it.
 * ReadEnvironment fills the record from environment variables, /proc/self/exe and argv0; the
 * resolvers then swap a leading device name for one of its fields by plain string joining. That is
 * why directory fields carry their closing slash. The temporary directory is merely named at that
 * stage: TempDir creates it and checks it on disk, so it has to succeed before anything is written
 * there. The remaining functions are small file tests that keep no state.
 */
#include "platform/Host.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace platform {
namespace {

// An empty dir stays empty, since a slash added to it would turn "no directory" into the root.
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
    // With no further colon, find gives npos, which min clamps to the end, so the last entry is
    // cut like the others. "/bin::/opt" yields "/bin", "" and "/opt", the empty one meaning the
    // current directory.
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string ToolPrefix() {
  // A variable that is set wins even when empty; the tools then go by their bare names.
  if (const char* prefix = std::getenv("QUARVEL_TOOLPREFIX")) return prefix;
  if (OnPath("ppc-amigaos-as")) return "ppc-amigaos-";
  if (OnPath("powerpc-linux-gnu-as")) return "powerpc-linux-gnu-";
  return "ppc-amigaos-";
}

std::string ProgramDir(std::string_view argv0) {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. When the
  // link cannot be read, argv0 stands in, and a bare name there gives "./".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0);
  const auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

std::string M2LibDir(const std::string& programDir) {
  // Tests for presence, not content: a variable set to nothing gives an empty prefix, and "M2Lv3:"
  // names then become relative to the current directory.
  if (std::getenv("QUARVEL_M2LIB") != nullptr) return WithSlash(Getenv("QUARVEL_M2LIB"));
  return programDir + "../lib/m2lv3/";
}

// For user 1000 without TMPDIR this is "/tmp/quarvel-1000/"; the user number keeps the directories
// of different users apart.
std::string TempDirPath() {
  std::string base = Getenv("TMPDIR");
  if (base.empty()) base = "/tmp";
  return WithSlash(base) + "quarvel-" + std::to_string(::getuid()) + "/";
}

// The directory that holds path ("." for a bare name).
std::string ParentDir(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/tmp" gives "/", where the upward walk below ends, while "/tmp/a"
  // gives "/tmp".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What makes the directory dir, or one above it up to "/", open to change
// by another user: one owned by someone other than root and the user, or
// writable by group or others without the sticky bit (which would let
// them rename or replace what others made in it). Empty when there is
// nothing. The directories are those of dir's real path, as symbolic
// links resolve.
std::string UnsafeDirectoryOnTheWay(const std::string& dir) {
  char buffer[PATH_MAX];
  // The walk needs an absolute path: a relative one would shrink to ".", whose parent is again
  // ".", and never reach "/".
  if (::realpath(dir.c_str(), buffer) == nullptr)
    return "the directory " + dir + " above it: " + std::strerror(errno);
  std::string path = buffer;
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
      return "the directory " + path + " above it: " + std::strerror(errno);
    if (st.st_uid != 0 && st.st_uid != ::getuid())
      return "the directory " + path + " above it is owned by another user";
    // A /tmp of mode 1777 passes because of its sticky bit; the same directory with mode 0777 is
    // refused.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
      return "the directory " + path +
             " above it is writable by group or others without the sticky bit";
    if (path == "/") return {};
    path = ParentDir(path);
  }
}

std::string ProgramName(std::string_view argv0) {
  const auto slash = argv0.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  return name.empty() ? "?" : std::string(name);
}

// Pairs a device prefix with the Environment field that replaces it, as a member pointer, so that
// one table serves whichever env is passed.
struct Assign {
  std::string_view name;
  const std::string Environment::*value;
};

std::string Resolve(const Environment& env, std::string_view path,
                    std::initializer_list<Assign> assigns) {
  // The first matching prefix wins and the rest of the path is appended unchanged: with the tool
  // prefix "ppc-amigaos-", "SDK:gcc/bin/as" becomes "ppc-amigaos-as".
  for (const auto& assign : assigns) {
    if (StartsWithNoCase(path, assign.name))
      return env.*assign.value + std::string(path.substr(assign.name.size()));
  }
  return std::string(path);
}

}  // namespace

Environment ReadEnvironment(std::string_view argv0) {
  Environment env;
  env.toolPrefix = ToolPrefix();
  env.programDir = ProgramDir(argv0);
  // Needs programDir set already, as the default library path is built from it.
  env.m2Lib = M2LibDir(env.programDir);
  env.m2LibFromVariable = std::getenv("QUARVEL_M2LIB") != nullptr;
  env.tempDir = TempDirPath();
  env.programName = ProgramName(argv0);
  env.depFile = Getenv("QUARVEL_DEPFILE");
  return env;
}

Expected<std::string> TempDir(const Environment& env) {
  std::string dir = env.tempDir;
  // The slash must go before the checks: lstat on a path ending in "/" would follow a symbolic
  // link, and ParentDir would answer the directory itself instead of the one above.
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  // A refusal that the user mends by choosing another TMPDIR, and one that
  // they mend by removing what stands there, as it is theirs.
  auto refuse = [&](std::string why) {
    return NumberedError(dir, TempDirFault::kChooseAnother, std::move(why));
  };
  auto refuseRemovable = [&](std::string why) {
    return NumberedError(dir, TempDirFault::kRemovable, std::move(why));
  };
  // An existing entry is no failure here, as an earlier run may have left the directory; the
  // checks below decide whether it may be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return refuse(std::string("cannot create: ") + std::strerror(errno));
  struct stat st {};
  // lstat, not stat, so that a symbolic link is seen as itself and fails the directory test, even
  // when it points to a directory.
  if (::lstat(dir.c_str(), &st) != 0) return refuse(std::strerror(errno));
  // Ownership decides the kind of refusal: what belongs to the user can be removed by them,
  // anything else calls for another TMPDIR.
  const bool yours = st.st_uid == ::getuid();
  if (!S_ISDIR(st.st_mode)) {
    const std::string why = "not a directory (or a symbolic link)";
    return yours ? refuseRemovable(why) : refuse(why);
  }
  if (!yours) return refuse("owned by another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return refuseRemovable("writable by group or others");
  // Starts at the parent, since the directory itself has just passed stricter tests, in which a
  // sticky bit excuses nothing.
  if (const std::string unsafe = UnsafeDirectoryOnTheWay(ParentDir(dir)); !unsafe.empty())
    return refuse(unsafe);
  return dir + "/";
}

std::string ResolveAssign(const Environment& env, std::string_view amigaPath) {
  return Resolve(env, amigaPath,
                 {{"SDK:gcc/bin/", &Environment::toolPrefix},
                  {"M2Lv3:", &Environment::m2Lib},
                  {"PROGDIR:", &Environment::programDir}});
}

std::string ResolveTypedPath(const Environment& env, std::string_view typed) {
  return Resolve(env, typed,
                 {{"M2Lv3:", &Environment::m2Lib},
                  {"T:", &Environment::tempDir},
                  {"PROGDIR:", &Environment::programDir}});
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Links are followed, so a link to a FIFO or device counts; a path that cannot be examined answers
// false.
bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::vector<std::string> ObjectFileNames(const std::string& dir) {
  constexpr std::string_view kSuffix = ".o";
  std::vector<std::string> names;
  // The unique_ptr closes the directory on each return and skips closedir when opendir failed.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.empty() ? "." : dir.c_str()),
                                                    ::closedir);
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    // Strictly longer than the suffix, so an entry named just ".o" does not yield an empty module
    // name; "Lists.o" yields "Lists".
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
      names.emplace_back(name.substr(0, name.size() - kSuffix.size()));
  }
  // readdir promises no order; sorting makes the result the same on every host.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string FullPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

}  // namespace platform
}  // namespace quarvel

namespace quarvel {
inline namespace platform {

// The result is empty when the name does not lead to an existing file or directory. name must not
// view result's own text, because result is cleared before name is read.
void AbsoluteFileSpec(const platform::Environment& env, std::string_view name,
                      std::string& result) {
  result.clear();
  // As with a lock on an empty name, the empty name is the current directory.
  const std::string hostName = name.empty() ? "." : platform::ResolveAssign(env, name);
  result = platform::FullPath(hostName);
}

}  // namespace platform
}  // namespace quarvel
