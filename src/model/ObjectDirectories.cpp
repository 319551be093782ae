/*
 * Builds the ordered list of object directory prefixes and finds files through it. A prefix is
 * joined to a file name by plain concatenation, so each must be empty or end in ":" or "/". The
 * position a search reports is what later recovers the directory, so the list's order must not
 * change in between.
 */
#include "model/ObjectDirectories.h"

#include "platform/Host.h"
#include "support/Assertions.h"
#include "support/DirUtils.h"
#include "support/TextTokens.h"

namespace quarvel {

std::string DirectoryPrefix(std::string dir) {
  // "obj" becomes "obj/", while "M2Lv3:" and "obj/" stay as they are; empty stays empty, since a
  // slash would turn the current directory into the root.
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

bool ProgramFromPath(const host::Environment& env, std::string_view path, std::string& name,
                     std::string& dir) {
  FileSpec spec;
  if (!ExplodeFileName(path, false, spec)) return false;
  name = FieldText(spec.name);
  dir = host::ResolveTypedPath(env, ConstructName(FieldText(spec.device), FieldText(spec.path)));
  return true;
}

void BuildObjDirList(Context& ctx) {
  auto add = [&](std::string_view dir) {
    Assert(AddMLName(ctx.settings.ObjDirList, dir, NullKey), "AddMLName FAIL for ObjDirList",
           "Quarvel.BuildObjDirList");
  };
  add(ctx.settings.InfilDir);
  if (!ctx.settings.InDir.empty()) add(ctx.settings.InDir);
  add(host::ResolveAssign(ctx.settings.env, "M2Lv3:"));
  // An empty InfilDir already put the current directory first, so adding it again would only
  // repeat failed lookups.
  if (!ctx.settings.InfilDir.empty()) add("");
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
    Assert(ReadList(list, node), "DirListGetIndex: Bad List", "QuarvelUtil.DirListGetIndex");
  }
  dir = node->name;
}

std::string ObjectFileName(const MLList& objDirs, const ModuleInfo& module) {
  // Follows the nodes directly, leaving the list's reading position alone; a dirIndex past the end
  // gives an empty prefix.
  const MLNode* dir = objDirs.first;
  for (int i = 0; dir != nullptr && i < module.dirIndex; ++i) dir = dir->next();
  const std::string& asked = module.requestedName.empty() ? module.name : module.requestedName;
  return ConstructName(dir != nullptr ? std::string_view(dir->name) : std::string_view(), asked,
                       ".o");
}

}  // namespace quarvel
