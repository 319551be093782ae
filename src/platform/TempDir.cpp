#include "platform/TempDir.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
inline namespace platform {
namespace {

// The directory that holds path ("." for a bare name).
std::string ParentDir(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The last component of path (all of it when it has no "/").
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether owner is a user other than root and this one.
bool IsOthers(uid_t owner) { return owner != 0 && owner != ::getuid(); }

// What makes the directory dir, or one above it up to "/", open to change
// by another user: one owned by someone other than root and the user, or
// writable by group or others without the sticky bit (which would let
// them rename or replace what others made in it). Empty when there is
// nothing. The directories are those of dir's real path, as symbolic
// links resolve.
std::string UnsafeDirectoryOnTheWay(const std::string& dir) {
  char buffer[PATH_MAX];
  if (::realpath(dir.c_str(), buffer) == nullptr)
    return "the directory " + dir + " above it: " + std::strerror(errno);
  std::string path = buffer;
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
      return "the directory " + path + " above it: " + std::strerror(errno);
    if (IsOthers(st.st_uid)) return "the directory " + path + " above it is owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
      return "the directory " + path +
             " above it is writable by group or others without the sticky bit";
    if (path == "/") return {};
    path = ParentDir(path);
  }
}

// Why someone other than root and the user could replace or repoint the
// symbolic link at dir/name (whose owner is linkOwner) at any time; empty
// when no one else can. Another user may remove and remake their own link
// in any directory they may write, and anyone may replace any entry of a
// directory that is theirs or that group or others may write without the
// sticky bit, whoever owns the entry (the sticky bit keeps them from the
// entries of root and the user only).
std::string LinkOthersCanChange(const std::string& dir, uid_t linkOwner) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::string("in a directory that cannot be looked at");
  const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (IsOthers(linkOwner) && (othersWrite || IsOthers(st.st_uid)))
    return "is another user's, in a directory that others may write, so that user can point it "
           "elsewhere at any time";
  if (IsOthers(st.st_uid))
    return "is in a directory of another user, who can replace it at any time";
  if (othersWrite && (st.st_mode & S_ISVTX) == 0)
    return "is in a directory that others may write without the sticky bit, so anyone can "
           "replace it at any time";
  return {};
}

// The real path of path (made absolute from the working directory), found
// one component at a time as the kernel looks it up, so that every symbolic
// link on the way is seen. The error, naming no file, when a component
// cannot be looked up, or when a link on the way is one that another user
// can replace or point elsewhere at any time (LinkOthersCanChange), whoever
// owns it. Resolved once, the path names the same directory for the rest of
// the run, and so does a second resolution, as no one else can change the
// links on the way.
Expected<std::string> RealPathThroughTrustedLinks(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel's lookup allows
  const auto lookupFailed = [](int error) {
    return SystemError({}, std::string("cannot create: ") + std::strerror(error), error);
  };
  std::string resolved;  // real so far, without its trailing "/"; "" is "/"
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return lookupFailed(errno);
    resolved = std::string(cwd) == "/" ? std::string() : cwd;
  }
  std::vector<std::string> pending;  // the components still to look up, the next one last
  const auto push = [&pending](std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      parts.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(path);
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {  // resolved is real: its parent is the text before its last "/"
      resolved.erase(std::min(resolved.find_last_of('/'), resolved.size()));
      continue;
    }
    const std::string next = resolved + "/" + part;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) return lookupFailed(errno);
    if (!S_ISLNK(st.st_mode)) {
      resolved = next;
      continue;
    }
    if (const std::string why = LinkOthersCanChange(resolved.empty() ? "/" : resolved, st.st_uid);
        !why.empty()) {
      return Error{{}, "the symbolic link " + next + " on the way to it " + why};
    }
    if (++links > kMaxLinks) return lookupFailed(ELOOP);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(next.c_str(), target, sizeof target);
    if (n < 0) return lookupFailed(errno);
    if (static_cast<std::size_t>(n) >= sizeof target) return lookupFailed(ENAMETOOLONG);
    const std::string_view text(target, static_cast<std::size_t>(n));
    if (text.starts_with('/')) resolved.clear();
    push(text);
  }
  return resolved.empty() ? "/" : resolved;
}

}  // namespace

Expected<std::string> TempDir(const Environment& env) {
  std::string dir = env.tempDir;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  // A refusal that the user mends by choosing another TMPDIR, and one that
  // they mend by removing what stands there, as it is theirs.
  auto refuse = [&](std::string why) {
    return NumberedError(dir, TempDirFault::kChooseAnother, std::move(why));
  };
  auto refuseRemovable = [&](std::string why) {
    return NumberedError(dir, TempDirFault::kRemovable, std::move(why));
  };
  // TMPDIR is resolved here, once: every later use goes through its real
  // path, which a link on the way that is repointed later does not change.
  Expected<std::string> parent = RealPathThroughTrustedLinks(ParentDir(dir));
  if (!parent) return refuse(std::move(parent.error().message));
  const std::string real = (*parent == "/" ? "" : *parent) + "/" + BaseName(dir);
  if (::mkdir(real.c_str(), 0700) != 0 && errno != EEXIST)
    return refuse(std::string("cannot create: ") + std::strerror(errno));
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) return refuse(std::strerror(errno));
  const bool yours = st.st_uid == ::getuid();
  if (!S_ISDIR(st.st_mode)) {
    const std::string why = "not a directory (or a symbolic link)";
    return yours ? refuseRemovable(why) : refuse(why);
  }
  if (!yours) return refuse("owned by another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return refuseRemovable("writable by group or others");
  if (const std::string unsafe = UnsafeDirectoryOnTheWay(*parent); !unsafe.empty())
    return refuse(unsafe);
  return real + "/";
}

}  // namespace platform
}  // namespace quarvel
