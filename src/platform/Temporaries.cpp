/*
 * Builds and parses the names of temporary files, and uses the parsing to sweep out those whose
 * writer has died. TemporaryTemplate and TemporaryWriter are two halves of one format, so a change
 * to the marker, the tag or the order of the parts in one must be made in the other too.
 * RemoveStaleTemporaries takes the process id from a name, checks that the process is gone, and
 * then looks at the entry itself before it deletes anything.
 */
#include "platform/Temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Environment.h"

namespace quarvel {
inline namespace platform {
namespace {

constexpr std::string_view kMarker = ".quarvel-";
constexpr std::size_t kUniqueLength = 6;  // the letters and digits mkostemp fills in
// A 32-bit hash written at four bits a digit.
constexpr std::size_t kTagLength = 8;
// As many digits as INT_MAX, 2147483647, has.
constexpr std::size_t kPidDigitsMax = 10;

// FNV-1a, 32 bits: a short, stable tag; not a defence against anyone.
std::uint32_t Fnv1a(std::string_view text, std::uint32_t hash = 2166136261u) {
  for (const char c : text) {
    // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
    // change the tag.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string HostIdentity() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string identity = host;
  // The process-id namespace, where the host has one ("pid:[4026531836]").
  char ns[64] = {};
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  // The null byte keeps the two parts distinct: host "ab" with "c" is not the same text as "a"
  // with "bc".
  identity.push_back('\0');
  // readlink writes no terminator, so its result gives the length; when it fails, the host name
  // alone identifies the host.
  if (n > 0) identity.append(ns, static_cast<std::size_t>(n));
  return identity;
}

bool IsUniquePart(std::string_view text) {
  return text.size() == kUniqueLength && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a process of pid exists on this host, whoever it belongs to.
bool IsAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Whether name, a temporary's name, is that of a tool directory.
bool IsToolDirName(std::string_view name) {
  // The last marker is the one TemporaryTemplate appended, even when the stem contains the same
  // text.
  const std::size_t marker = name.rfind(kMarker);
  return marker != std::string_view::npos && name.substr(0, marker).ends_with(kToolDirSuffix);
}

// Removes the tool directory name in the directory of parent, with the
// files and links in it, never following one.
void RemoveToolDir(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // On success the stream owns fd and closes it, so only the failure path below closes it by hand.
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.emplace_back(entryName);
  }
  // Without AT_REMOVEDIR this fails on a subdirectory, which then makes the final removal fail
  // too, so such a directory stays.
  for (const std::string& entryName : names) ::unlinkat(fd, entryName.c_str(), 0);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

const std::string& HostTag() {
  static const std::string tag = [] {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint32_t hash = Fnv1a(HostIdentity());
    std::string text(kTagLength, '0');
    // Takes the highest four bits first: a hash of 0x0a1b2c3d becomes "0a1b2c3d", leading zero
    // included.
    for (std::size_t i = 0; i < kTagLength; ++i) text[i] = kHex[(hash >> (28 - 4 * i)) & 0xf];
    return text;
  }();
  return tag;
}

std::string TemporaryTemplate(std::string_view stem) {
  std::string name(stem);
  name.append(kMarker);
  name.append(std::to_string(ProcessId()));
  name.push_back('-');
  name.append(HostTag());
  name.append("-XXXXXX");
  return name;
}

std::optional<long> TemporaryWriter(std::string_view name, std::string_view tag) {
  // From the end: the unique part, "-", the tag, "-", the process id, the
  // marker, and a stem that is not empty.
  if (name.size() < kUniqueLength || !IsUniquePart(name.substr(name.size() - kUniqueLength)))
    return std::nullopt;
  name.remove_suffix(kUniqueLength);
  // Parsing from the end lets the stem hold dashes and digits of its own. With tag 0a1b2c3d,
  // Main.quarvel-4711-0a1b2c3d-Xy12Zq shrinks to Main.quarvel-4711 here, then to Main.quarvel-
  // once the digits are cut.
  const std::string tagPart = "-" + std::string(tag) + "-";
  if (tag.size() != kTagLength || !name.ends_with(tagPart)) return std::nullopt;
  name.remove_suffix(tagPart.size());
  std::size_t digits = 0;
  while (digits < name.size() && IsDigit(name[name.size() - 1 - digits])) ++digits;
  if (digits == 0 || digits > kPidDigitsMax) return std::nullopt;
  const std::string_view number = name.substr(name.size() - digits);
  long pid = 0;
  const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), pid);
  // The id goes on to kill, where 0 or a negative number would address process groups, so only 1
  // to INT_MAX passes. A leading zero is refused because std::to_string never writes one.
  if (fault != std::errc() || end != number.data() + number.size() || pid <= 0 || pid > INT_MAX ||
      number.front() == '0')
    return std::nullopt;
  name.remove_suffix(digits);
  if (!name.ends_with(kMarker) || name.size() == kMarker.size()) return std::nullopt;
  return pid;
}

void RemoveStaleTemporaries(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return;
  }
  const std::string& tag = HostTag();
  const uid_t user = ::geteuid();
  const long self = ProcessId();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.find(kMarker) == std::string_view::npos) continue;
    const std::optional<long> writer = TemporaryWriter(name, tag);
    // An id that has been reused by an unrelated process counts as alive, so its file waits for a
    // later sweep.
    if (!writer || *writer == self || IsAlive(*writer)) continue;
    struct stat st {};
    // Looks at a link itself, which is neither a directory nor a regular file and so falls through
    // both branches below.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (st.st_uid != user) continue;
    if (S_ISDIR(st.st_mode) && IsToolDirName(name)) {
      RemoveToolDir(fd, entry->d_name);
    } else if (S_ISREG(st.st_mode)) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
}

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace platform
}  // namespace quarvel
