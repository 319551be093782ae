// What a front end tells of a module that no object directory holds: the
// directories searched, in order, with where each came from, and the object
// files in them whose names are near the one looked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/ObjectDirectories.h"

namespace quarvel {
inline namespace objinfo {

// A directory prefix as the user reads it: "./" for the empty one, the
// current directory.
std::string DirectoryShown(const std::string& prefix);

// The object directories dirs, one line each in search order: two blanks,
// the directory, two blanks and where it came from in parentheses
// ("  inc/  (-indir)").
std::vector<std::string> SearchedDirectoryLines(std::span<const ObjectDirectory> dirs);

// The warning for each directory of dirs of the given origins that does not
// exist: "Warning: the object directory inc/ (-indir) does not exist".
std::vector<std::string> MissingDirectoryLines(std::span<const ObjectDirectory> dirs,
                                               std::span<const ObjectDirectory::Origin> origins);

// The warning for each object file of another user in a directory that
// others may write, at most kNamesListed of them, then how many more:
// "Warning: M7.o in . belongs to uid 65534 and the directory is writable by
// others".
std::vector<std::string> ForeignObjectLines(std::span<const ForeignObject> foreign);

// An object file that holds the module of that name.
struct NearObject {
  std::string module;
  std::string path;  // the directory's prefix, the module and ".o"
};

// The object files of the directories, each directory listed once, when a
// name is first asked for, so that a run that finds every module lists none.
class NearObjects {
 public:
  explicit NearObjects(std::vector<std::string> directories);

  // The object files whose module names are near name: the same but for
  // letter case, or within NearLimit of its length (support/EditDistance.h).
  // Nearest first, then in search order; a name in two directories only
  // from the first, as the search would take it; name itself never. At
  // most most of them.
  std::vector<NearObject> Of(std::string_view name, std::size_t most = 3);

 private:
  struct File {
    std::string module;
    std::uint16_t directory;
  };
  void List();

  std::vector<std::string> directories_;
  std::optional<std::vector<File>> files_;
};

// "did you mean Counter (prog/Counter.o)?", with more than one "did you
// mean A (a/A.o) or B (b/B.o)?"; empty when near is.
std::string DidYouMean(std::span<const NearObject> near);

}  // namespace objinfo
}  // namespace quarvel
