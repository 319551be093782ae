// The object directories: the directory prefixes in which module object
// files are looked for, in search order, and the search itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Context.h"

namespace quarvel {
inline namespace objinfo {

// A directory option as typed on a command line: a leading assign is
// resolved (platform::ResolveTypedPath); then the empty text and one ending in
// ":" or "/" stay as they are, any other text gets "/" appended.
std::string DirectoryOption(const platform::Environment& env, std::string_view typed);

// The program module from its path on the command line: name becomes the
// name part (the extension dropped) and dir the device and directory part
// with a typed assign resolved. False when the path is no file spec.
bool ProgramFromPath(const platform::Environment& env, std::string_view path, std::string& name,
                     std::string& dir);

// Why ProgramFromPath refuses path, for the user: the part at fault and the
// rule it breaks, and, when the fault is in the directories and the name
// alone is good, the way round it: the directory through -indir and the
// module by its name alone, or a cd into the directory (the only way for a
// directory with a double quote, which the link script cannot name).
struct ProgramPathFault {
  std::string reason;    // "the directory 'prøg' holds 'ø', ..."
  std::string wayRound;  // "use -indir for the directory ...", or empty
};

// The fault of path; none when ProgramFromPath takes it.
std::optional<ProgramPathFault> ProgramPathFaultOf(std::string_view path);

// An object directory and where it came from, for the user.
struct ObjectDirectory {
  enum class Origin { ProgramDir, InDir, Library, CurrentDir };
  std::string prefix;
  Origin origin;
  std::string originText;
};

// The object directories of the settings, in search order: the program
// module's directory (always, even when empty), -indir when given, the
// library "M2Lv3:", and the current directory when the program module was
// named with a directory.
std::vector<ObjectDirectory> ObjectDirectoriesOf(const Settings& settings);

// ObjDirList from the settings: the prefixes of ObjectDirectoriesOf, in
// search order.
void BuildObjDirList(Settings& settings);

// Looks for fileName behind each prefix of dirs in order: the position of
// the first that holds it, fileName then being the full path; none when no
// directory holds it (fileName stays).
std::optional<std::size_t> ScanDirList(std::span<const std::string> dirs, std::string& fileName);

}  // namespace objinfo
}  // namespace quarvel
