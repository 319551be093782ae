/*
 * Searches a list of directory prefixes for a readable file, and turns a position from that search
 * back into its prefix. Both operations restart the list's single reading position, so neither may
 * run inside another ReadList loop over the same list. The other functions compare keys and join
 * text for names, console output and the trace.
 */
#include "driver/QuarvelUtil.h"

#include "platform/Host.h"
#include "support/Assertions.h"
#include "support/TextTokens.h"

namespace quarvel {
namespace {
constexpr std::size_t kTraceBuffer = 257;
}

bool ScanDirList(MLList& list, std::string& fileName, int& index) {
  index = -1;
  ResetList(list);
  if (list.empty()) return false;
  index = 0;
  MLNode* node = nullptr;
  while (ReadList(list, node)) {
    std::string candidate = node->name + fileName;
    if (host::IsReadable(candidate)) {
      fileName = std::move(candidate);
      return true;
    }
    // Counts the prefixes that failed: with "a/" and "b/" and only b/X.o readable, "X.o" becomes
    // "b/X.o" and index ends at 1.
    ++index;
  }
  index = -1;
  return false;
}

void DirListGetIndex(MLList& list, int index, std::string& dir) {
  ResetList(list);
  MLNode* node = nullptr;
  if (!ReadList(list, node)) {
    dir.clear();
    return;
  }
  for (int i = 0; i < index; ++i) {
    // The read that advances node is the asserted expression itself, so the assertion must always
    // be evaluated.
    Assert(ReadList(list, node), "DirListGetIndex: Bad List", "QuarvelUtil.DirListGetIndex");
  }
  dir = node->name;
}

bool KeyMatch(const ModKey& key1, const ModKey& key2) {
  return key1 == NullKey || key2 == NullKey || key1 == key2;
}

std::string KeyToHexStr(const ModKey& key) {
  return ConvertHex(key.w[0], 4) + ConvertHex(key.w[1], 4) + ConvertHex(key.w[2], 4);
}

std::string ConstructName(std::string_view first, std::string_view second,
                          std::string_view third) {
  std::string name;
  name.reserve(first.size() + second.size() + third.size());
  name.append(first).append(second).append(third);
  return name;
}

void WriteString2(Context& ctx, std::string_view first, std::string_view second) {
  ctx.out << first << second;
}

void DebugEnter(Context& ctx, std::string_view name) {
  ctx.debug.DebugPause(ConstructName(name, " ENTER").substr(0, kTraceBuffer), 0);
}

void DebugExit(Context& ctx, std::string_view name) {
  ctx.debug.DebugPause(ConstructName(name, " EXIT").substr(0, kTraceBuffer), 0);
}

void CleanupModuleList(Context& ctx) { DiscardList(ctx.ModuleList); }

}  // namespace quarvel
