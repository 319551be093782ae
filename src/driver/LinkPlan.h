// What a link will make and run, named once from its options before
// discovery starts: the paths, the file at the startup object's name as it
// stands, the assembler's and ld's command lines, and the host's answer
// for "T:". Discovery reads the plan (SearchFor), and every later step of
// the link sequence takes its names from it; none makes a path of its own.
#pragma once

#include <optional>
#include <string>

#include "driver/DiscoveryConsole.h"
#include "model/LinkOptions.h"
#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "output/ToolRun.h"
#include "platform/FileBytes.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace driver {

struct LinkPlan {
  // "T:" as the host answers it: its checked real path, or why it is
  // refused. The paths are made from it either way (with "T:" itself when
  // it is refused, so that the refusal can name the link script); the
  // link tells the refusal after discovery, before anything is written.
  Expected<std::string> tempDir;
  LinkPaths paths;
  // The file at the startup object's name before the link, which the
  // assembler would write over: discovery notes the modules whose object
  // file it is.
  std::optional<FileIdentity> startupObject;
  ToolCommand assembler;
  ToolCommand linker;  // the program reaches the disk before its rename
};

// The plan of the link of options.program.
LinkPlan PlanLink(const LinkOptions& options);

// What discovery looks for: the program's roots in the object directories
// of options, with the object files that hide each module's in a later
// directory and the modules whose object file the plan's startup object
// is; an interrupt ends the walk. console shows the walk as it goes and
// takes the trace's exits.
ProgramSearch SearchFor(const LinkOptions& options, const LinkPlan& plan,
                        DiscoveryConsole& console);

}  // namespace driver
}  // namespace quarvel
