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
  std::string programModule;  // P, which the startup source's labels and every path carry
  std::string startupSource;  // OutDir P_start.asm
  std::string startupObject;  // OutDir P_start.o
  std::string linkScript;     // "T:" P.lnk, "T:" as the host has it
  std::string program;        // OutDir P
  std::string depfile;        // QUARVEL_DEPFILE; empty when none is asked for
  std::string mapFile;        // OutDir and -listmap; empty when none is asked for
};

// The paths of the link of options.program. tempDir is the host's "T:"
// (platform::TempDir's answer, ending in "/"), or "T:" itself when it was
// refused, so that a message can still name the link script.
LinkPaths LinkPathsOf(const LinkOptions& options, std::string_view tempDir);

}  // namespace output
}  // namespace quarvel
