#include "output/LinkPaths.h"

#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {

LinkPaths LinkPathsOf(const Settings& settings, std::string_view tempDir) {
  const std::string& outDir = settings.OutDir;
  const std::string& name = settings.PgmModName;
  const std::string start = ConstructName(outDir, name, "_start");
  return LinkPaths{
      .programModule = name,
      .startupSource = start + ".asm",
      .startupObject = start + ".o",
      .linkScript = ConstructName(tempDir, name, ".lnk"),
      .program = ConstructName(outDir, name),
      .depfile = settings.env.depFile,
      .mapFile = settings.MapFileName.empty() ? std::string()
                                              : ConstructName(outDir, settings.MapFileName),
  };
}

}  // namespace output
}  // namespace quarvel
