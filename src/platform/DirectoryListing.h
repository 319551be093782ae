// The entries of a directory: the listing of one, read a bounded number at a
// time, and the names of the object files in one.
//
// The listing is read a bounded number at a time, so that a
// search that would otherwise try a path in the directory for each name
// can ask the listing instead once it is read whole, and a search that
// asks about a few names in a huge directory stops reading it early.
//
// Only the entries whose names end in a given suffix are kept, and only as
// a hash of the name with its ASCII letters in lower case (8 bytes an
// entry): the listing can tell that no entry bears a name, even on a file
// system that ignores letter case, but not that one does. A yes means
// "try the path", and the file system decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
inline namespace platform {

class DirectoryListing {
 public:
  // The directory dir ("." when empty), opened at the first ReadTo.
  DirectoryListing(std::string dir, std::string_view suffix);

  // Reads entries until total entries have been read in all, or the
  // listing is complete. A directory that cannot be opened or read is
  // never complete.
  void ReadTo(std::size_t total);
  // Every entry has been read.
  bool Complete() const { return state_ == State::Complete; }
  // Whether reading has begun.
  bool Begun() const { return state_ != State::Unopened; }
  // How many entries the directory has, from its size as stat tells it
  // (asked once): about one entry in 24 bytes on the usual file systems
  // (ext4 28, tmpfs 20, btrfs twice the names' length); 0 when unknown.
  std::size_t EstimatedEntries();
  // The entries read so far, of every name.
  std::size_t EntriesRead() const { return entriesRead_; }

  // False when the listing is complete and no entry has name, ignoring the
  // case of ASCII letters; true otherwise. A name that a file system could
  // find under another entry's name (one with a byte that is no ASCII
  // letter, digit or underscore before the suffix, or in a directory with
  // such an entry) is always a maybe.
  bool MayHold(std::string_view name) const;

 private:
  enum class State : std::uint8_t { Unopened, Reading, Complete, Failed };
  struct CloseDir {
    void operator()(void* dir) const;
  };

  void Insert(std::uint64_t hash);
  void Grow();
  std::size_t SlotOf(std::uint64_t hash) const;

  std::string dir_;
  std::string suffix_;
  State state_ = State::Unopened;
  std::unique_ptr<void, CloseDir> handle_;
  std::size_t entriesRead_ = 0;
  std::optional<std::size_t> estimate_;
  // An entry with the suffix whose name is no plain word: the file system
  // may fold its letters as this listing does not.
  bool unplainEntry_ = false;
  std::vector<std::uint64_t> slots_;  // open addressing, 0 for empty, half used at most
  std::size_t used_ = 0;
};

// The module names of the object files in the directory of the prefix dir
// (the current directory when empty): the names of its entries that end in
// ".o", without it, in byte order; none when the directory cannot be read.
std::vector<std::string> ObjectFileNames(const std::string& dir);

}  // namespace platform
}  // namespace quarvel
