// Everything a link reads from or makes on disk besides the module objects,
// named once per link: from the link's options (-outdir, the program
// module's name, -listmap, QUARVEL_DEPFILE) and the host's "T:". The writers and the
// tool runs take their names from here and build none of their own.
#pragma once

#include <string>
#include <string_view>

#include "model/LinkOptions.h"

namespace quarvel {
inline namespace output {

struct LinkPaths {
  std::string programModule;      // P, which the startup source's labels and every path carry
  std::string startupSource;      // OutDir P_start.asm
  std::string startupObject;      // OutDir P_start.o
  std::string linkScript;         // "T:" P.lnk, "T:" as the host has it: its real path
  std::string linkScriptAsNamed;  // the same, "T:" as TMPDIR names it: as ld's line is echoed
  std::string program;            // OutDir P
  std::string depfile;            // QUARVEL_DEPFILE; empty when none is asked for
  std::string mapFile;            // OutDir and -listmap; empty when none is asked for
  std::string toolErrors;         // "T:" P.errors: a quiet link's tools' error output
};

// The paths of the link of options.program. tempDir is the host's "T:"
// (platform::TempDir's answer, its real path ending in "/"), or "T:" itself
// when it was refused, so that a message can still name the link script.
// tempDirAsNamed is the same directory as TMPDIR names it (tempDir when
// empty), which the echo of ld's command line shows.
LinkPaths LinkPathsOf(const LinkOptions& options, std::string_view tempDir,
                      std::string_view tempDirAsNamed = {});

}  // namespace output
}  // namespace quarvel
