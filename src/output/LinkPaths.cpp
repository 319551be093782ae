/*
 * Derives the file names of one link from its options and the temporary directory, by joining
 * strings without touching the disk.
 */
#include "output/LinkPaths.h"

#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {

LinkPaths LinkPathsOf(const LinkOptions& options, std::string_view tempDir,
                      std::string_view tempDirAsNamed) {
  const std::string& outDir = options.outDir;
  const std::string& name = options.program;
  const std::string start = ConstructName(outDir, name, "_start");
  // An empty map file name is passed on as empty instead of being joined to the output directory,
  // since a bare directory would no longer read as "none asked for".
  return LinkPaths{
      .programModule = name,
      .startupSource = start + ".asm",
      .startupObject = start + ".o",
      .linkScript = ConstructName(tempDir, name, ".lnk"),
      .linkScriptAsNamed =
          ConstructName(tempDirAsNamed.empty() ? tempDir : tempDirAsNamed, name, ".lnk"),
      .program = ConstructName(outDir, name),
      .depfile = options.env.depFile,
      .mapFile = options.mapFile.empty() ? std::string() : ConstructName(outDir, options.mapFile),
      .toolErrors = ConstructName(tempDir, name, ".errors"),
  };
}

}  // namespace output
}  // namespace quarvel
