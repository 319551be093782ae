#include "objinfo/ObjectDirectories.h"

#include "platform/Host.h"
#include "support/DirUtils.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace objinfo {

std::string DirectoryOption(const platform::Environment& env, std::string_view typed) {
  std::string dir = platform::ResolveTypedPath(env, typed);
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

bool ProgramFromPath(const platform::Environment& env, std::string_view path, std::string& name,
                     std::string& dir) {
  FileSpec spec;
  if (!ExplodeFileName(path, Wildcards::Refused, spec)) return false;
  name = FieldText(spec.name);
  dir =
      platform::ResolveTypedPath(env, ConstructName(FieldText(spec.device), FieldText(spec.path)));
  return true;
}

std::vector<ObjectDirectory> ObjectDirectoriesOf(const Settings& settings) {
  using Origin = ObjectDirectory::Origin;
  std::vector<ObjectDirectory> dirs;
  dirs.push_back({settings.InfilDir, Origin::ProgramDir,
                  settings.InfilDir.empty() ? "the program module's directory, the current one"
                                            : "the program module's directory"});
  if (!settings.InDir.empty()) dirs.push_back({settings.InDir, Origin::InDir, "-indir"});
  dirs.push_back({platform::ResolveAssign(settings.env, "M2Lv3:"), Origin::Library,
                  settings.env.m2LibFromVariable ? "\"M2Lv3:\", set by QUARVEL_M2LIB"
                                                 : "\"M2Lv3:\", the library beside the program"});
  if (!settings.InfilDir.empty()) dirs.push_back({"", Origin::CurrentDir, "the current directory"});
  return dirs;
}

void BuildObjDirList(Settings& settings) {
  settings.ObjDirList.clear();
  for (ObjectDirectory& dir : ObjectDirectoriesOf(settings))
    settings.ObjDirList.push_back(std::move(dir.prefix));
}

std::optional<std::size_t> ScanDirList(std::span<const std::string> dirs, std::string& fileName) {
  for (std::size_t index = 0; index < dirs.size(); ++index) {
    std::string candidate = dirs[index] + fileName;
    if (platform::IsReadable(candidate)) {
      fileName = std::move(candidate);
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace objinfo
}  // namespace quarvel
