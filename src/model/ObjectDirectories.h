// The object directories: the list of directory prefixes in which module
// object files are looked for, in search order, and the search itself.
#pragma once

#include <string>

#include "model/Context.h"

namespace quarvel {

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
