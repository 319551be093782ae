// Small operations shared by several parts of the driver: the directory
// search, keys as text, name building and the entry/exit trace.
#pragma once

#include <string>
#include <string_view>

#include "driver/QuarvelDefs.h"

namespace quarvel {

// Looks for fileName behind each prefix of list in order; on success
// fileName becomes the full path and index the prefix's position.
bool ScanDirList(MLList& list, std::string& fileName, int& index);
void DirListGetIndex(MLList& list, int index, std::string& dir);
bool KeyMatch(const ModKey& key1, const ModKey& key2);
std::string KeyToHexStr(const ModKey& key);
std::string ConstructName(std::string_view first, std::string_view second,
                          std::string_view third = {});
void WriteString2(Context& ctx, std::string_view first, std::string_view second);
void DebugEnter(Context& ctx, std::string_view name);
void DebugExit(Context& ctx, std::string_view name);
void CleanupModuleList(Context& ctx);

}  // namespace quarvel
