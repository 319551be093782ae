#include "model/ObjectDirectories.h"

#include "platform/Host.h"
#include "support/Assertions.h"
#include "support/DirUtils.h"
#include "support/TextTokens.h"

namespace quarvel {

std::string DirectoryOption(const host::Environment& env, std::string_view typed) {
  std::string dir = host::ResolveTypedPath(env, typed);
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

bool ProgramFromPath(const host::Environment& env, std::string_view path, std::string& name,
                     std::string& dir) {
  FileSpec spec;
  if (!ExplodeFileName(path, Wildcards::Refused, spec)) return false;
  name = FieldText(spec.name);
  dir = host::ResolveTypedPath(env, ConstructName(FieldText(spec.device), FieldText(spec.path)));
  return true;
}

std::vector<ObjectDirectory> ObjectDirectoriesOf(const Settings& settings) {
  using Origin = ObjectDirectory::Origin;
  std::vector<ObjectDirectory> dirs;
  dirs.push_back({settings.InfilDir, Origin::ProgramDir,
                  settings.InfilDir.empty() ? "the program module's directory, the current one"
                                            : "the program module's directory"});
  if (!settings.InDir.empty()) dirs.push_back({settings.InDir, Origin::InDir, "-indir"});
  dirs.push_back({host::ResolveAssign(settings.env, "M2Lv3:"), Origin::Library,
                  settings.env.m2LibFromVariable ? "\"M2Lv3:\", set by QUARVEL_M2LIB"
                                                 : "\"M2Lv3:\", the library beside the program"});
  if (!settings.InfilDir.empty()) dirs.push_back({"", Origin::CurrentDir, "the current directory"});
  return dirs;
}

void BuildObjDirList(Context& ctx) {
  for (const ObjectDirectory& dir : ObjectDirectoriesOf(ctx.settings)) {
    Assert(AddMLName(ctx.settings.ObjDirList, dir.prefix, NullKey), "AddMLName FAIL for ObjDirList",
           "Quarvel.BuildObjDirList");
  }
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
  const MLNode* dir = objDirs.first;
  for (int i = 0; dir != nullptr && i < module.dirIndex; ++i) dir = dir->next();
  const std::string& asked = module.requestedName.empty() ? module.name : module.requestedName;
  return ConstructName(dir != nullptr ? std::string_view(dir->name) : std::string_view(), asked,
                       ".o");
}

}  // namespace quarvel
