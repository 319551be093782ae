#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace quarvel {
inline namespace platform {
namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The 64-bit FNV-1a hash of a name with its ASCII letters in lower case;
// never 0, which marks an empty slot.
std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(Folded(c));
    hash = (hash ^ byte) * 0x100000001b3ull;
  }
  return hash == 0 ? 1 : hash;
}

// Whether name is longer than suffix and ends in it, ignoring the case of
// ASCII letters.
bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(),
                    [](char a, char b) { return Folded(a) == Folded(b); });
}

// A name of ASCII letters, digits and underscores: one that a file system
// which ignores letter case folds as FoldedHash does, and that no short
// alias or other spelling of an entry can stand for.
bool IsPlainWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The directory dir ("." when empty) opened for reading; nullptr when it
// cannot be.
DIR* OpenDirectory(const std::string& dir) { return ::opendir(dir.empty() ? "." : dir.c_str()); }

struct CloseDirectory {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

void DirectoryListing::CloseDir::operator()(void* dir) const { ::closedir(static_cast<DIR*>(dir)); }

DirectoryListing::DirectoryListing(std::string dir, std::string_view suffix)
    : dir_(dir.empty() ? "." : std::move(dir)), suffix_(suffix) {}

std::size_t DirectoryListing::EstimatedEntries() {
  if (!estimate_) {
    constexpr std::size_t kBytesPerEntry = 24;
    struct stat info {};
    estimate_ = ::stat(dir_.c_str(), &info) == 0 && info.st_size > 0
                    ? static_cast<std::size_t>(info.st_size) / kBytesPerEntry
                    : 0;
  }
  return *estimate_;
}

void DirectoryListing::ReadTo(std::size_t total) {
  if (state_ == State::Unopened) {
    handle_.reset(OpenDirectory(dir_));
    state_ = handle_ ? State::Reading : State::Failed;
  }
  if (state_ != State::Reading) return;
  auto* dir = static_cast<DIR*>(handle_.get());
  while (entriesRead_ < total) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      state_ = errno == 0 ? State::Complete : State::Failed;
      handle_.reset();
      return;
    }
    ++entriesRead_;
    const std::string_view name(entry->d_name);
    if (!EndsWithFolded(name, suffix_)) continue;
    if (!IsPlainWord(name.substr(0, name.size() - suffix_.size()))) unplainEntry_ = true;
    Insert(FoldedHash(name));
  }
}

bool DirectoryListing::MayHold(std::string_view name) const {
  if (state_ != State::Complete || unplainEntry_) return true;
  if (!EndsWithFolded(name, suffix_) || !IsPlainWord(name.substr(0, name.size() - suffix_.size())))
    return true;
  if (slots_.empty()) return false;
  const std::uint64_t hash = FoldedHash(name);
  return slots_[SlotOf(hash)] == hash;
}

std::size_t DirectoryListing::SlotOf(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (slots_[slot] != 0 && slots_[slot] != hash) slot = (slot + 1) & mask;
  return slot;
}

void DirectoryListing::Grow() {
  std::vector<std::uint64_t> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
  old.swap(slots_);
  for (const std::uint64_t hash : old) {
    if (hash != 0) slots_[SlotOf(hash)] = hash;
  }
}

void DirectoryListing::Insert(std::uint64_t hash) {
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::uint64_t& slot = slots_[SlotOf(hash)];
  if (slot == hash) return;
  slot = hash;
  ++used_;
}

std::vector<std::string> ObjectFileNames(const std::string& dir) {
  constexpr std::string_view kSuffix = ".o";
  std::vector<std::string> names;
  const std::unique_ptr<DIR, CloseDirectory> listing(OpenDirectory(dir));
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
      names.emplace_back(name.substr(0, name.size() - kSuffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
}  // namespace quarvel
