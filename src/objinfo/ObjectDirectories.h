// The object directories: the list of directory prefixes in which module
// object files are looked for, in search order, and the search itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Context.h"

namespace quarvel {

// A directory option as typed on a command line: a leading assign is
// resolved (host::ResolveTypedPath); then the empty text and one ending in
// ":" or "/" stay as they are, any other text gets "/" appended.
std::string DirectoryOption(const host::Environment& env, std::string_view typed);

// The program module from its path on the command line: name becomes the
// name part (the extension dropped) and dir the device and directory part
// with a typed assign resolved. False when the path is no file spec.
bool ProgramFromPath(const host::Environment& env, std::string_view path, std::string& name,
                     std::string& dir);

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

// ObjDirList from the settings: the program module's directory (always,
// even when empty), -indir when given, the library "M2Lv3:", and the current
// directory when the program module was named with a directory.
void BuildObjDirList(Context& ctx);

// Looks for fileName behind each prefix of list in order; on success
// fileName becomes the full path and index the prefix's position.
bool ScanDirList(MLList& list, std::string& fileName, int& index);
// The prefix at index (the empty string for an empty list).
void DirListGetIndex(MLList& list, int index, std::string& dir);

// The object file of a catalogued module as it was opened: the prefix of
// the directory it was found in, the name it was asked for, and ".o".
std::string ObjectFileName(const MLList& objDirs, const ModuleInfo& module);

}  // namespace quarvel
