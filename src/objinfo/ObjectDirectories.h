// The object directories: the directory prefixes in which module object
// files are looked for, in search order, and the search itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DirectoryListing.h"
#include "platform/Environment.h"
#include "platform/FileBytes.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace objinfo {

// A directory option as typed on a command line: a leading assign is
// resolved (platform::ResolveTypedPath); then the empty text and one ending in
// ":" or "/" stay as they are, any other text gets "/" appended.
std::string DirectoryOption(const platform::Environment& env, std::string_view typed);

// The program module as its path on the command line names it.
struct ProgramPath {
  std::string name;  // the name part, the extension dropped
  std::string dir;   // the device and directory part, a typed assign resolved
};

// The program module from its path on the command line; the error when the
// path is no file spec, naming the path, its code the SpecPart at fault
// (support/DirUtils.h) and its message "names no module: " and the rule the
// part breaks ("names no module: the directory 'prøg' holds 'ø', ...").
Expected<ProgramPath> ProgramFromPath(const platform::Environment& env, std::string_view path);

// The way round a refusal of ProgramFromPath, for the user, when the fault
// is in the directories and the name alone is good: the directory through
// -indir and the module by its name alone, or a cd into the directory (the
// only way for a directory with a double quote, which the link script
// cannot name); empty when there is none.
std::string WayRoundOf(const Error& refusal);

// An object directory and where it came from, for the user.
struct ObjectDirectory {
  enum class Origin { ProgramDir, InDir, Library, CurrentDir };
  std::string prefix;
  Origin origin;
  std::string originText;
};

// The object directories of a program module in programDir, with -indir
// inDir (empty when not given), in search order: the program module's
// directory (always, even when empty), -indir when given, the library
// "M2Lv3:", and the current directory when the program module was named
// with a directory.
std::vector<ObjectDirectory> ObjectDirectoriesOf(const platform::Environment& env,
                                                 const std::string& programDir,
                                                 const std::string& inDir);

// The prefixes of dirs, in their order: the directories discovery searches.
std::vector<std::string> PrefixesOf(std::span<const ObjectDirectory> dirs);

// The search of object files behind the object directories' prefixes, in
// search order. A path is tried (opened, or tested with access) only where
// its directory may hold it: each directory's listing is read once the
// paths tried there in vain have cost about as much as reading it would
// (a few entries a failed try, read a bounded number at a time), and from
// then on a name that the listing lacks costs no system call. A directory
// that finds what is looked for at the first try is never listed, nor is a
// huge one that a small program tries a few times. The listing only ever
// says "not there": what is found is what trying the path finds, so the
// order and the outcome are those of trying every directory in turn. A try
// that opens the file opens it by its name in its directory, which the
// search holds open, so the directories on the way are looked up once.
class ObjectFileSearch {
 public:
  explicit ObjectFileSearch(std::span<const std::string> prefixes);

  std::size_t size() const { return prefixes_.size(); }
  const std::string& Prefix(std::size_t directory) const { return prefixes_[directory]; }
  // The directory held open, opened at the first call, in which the file
  // named NameIn(directory, fileName) is the one behind the prefix; none
  // when it cannot be opened (its files are then opened by their paths).
  const platform::OpenDirectory* Opened(std::size_t directory);
  std::string NameIn(std::size_t directory, std::string_view fileName) const;
  // Who besides its owner may write in the directory, asked once.
  DirectoryWriters Writers(std::size_t directory);
  // The directory's path as its prefix gives it, "." for the current one.
  std::string DirectoryName(std::size_t directory) const;
  // Whether the directory's listing has been read whole.
  bool Listed(std::size_t directory) const { return directories_[directory].listing.Complete(); }
  // False when the directory certainly holds no fileName, so that trying
  // the path there can be left out.
  bool MayHold(std::size_t directory, std::string_view fileName) const;
  // A try of fileName in the directory: it found it, or nothing (which
  // pays towards the directory's listing).
  void Tried(std::size_t directory, bool found);
  // How many more names the search will be asked about, at least, as far
  // as its user knows (a walk: the imports met and not yet looked for):
  // a directory that misses often then gets listed early.
  void Expect(std::size_t names) { namesToCome_ = names; }
  // The first directory from first on whose prefix and fileName give an
  // existing path that may be read, as the access test says; none when
  // there is no such directory.
  std::optional<std::size_t> FindReadable(std::size_t first, std::string_view fileName);

 private:
  struct Directory {
    std::string path;  // the prefix's directory, empty for the current one
    platform::DirectoryListing listing;
    std::string lead;  // the prefix's text after its directory's name, before each file name
    std::size_t tries = 0;
    std::size_t misses = 0;
    std::optional<platform::OpenDirectory> open = std::nullopt;  // once opened
    bool openTried = false;
    std::optional<DirectoryWriters> writers = std::nullopt;  // once asked
  };

  std::span<const std::string> prefixes_;
  std::vector<Directory> directories_;
  std::size_t namesToCome_ = 0;
};

}  // namespace objinfo
}  // namespace quarvel
