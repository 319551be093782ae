// The runs of the platform's GNU assembler and GNU ld: the command lines,
// their echo on the console, and the judgement of the return code. When a
// tool that was started fails (a non-zero status, an interrupt, a signal),
// the file it was writing (the object file, the program) is removed if the
// tool made or changed it, and the error output says so, so that no
// half-written file is taken for a finished one. What a failed run does to
// the link is the driver's decision.
#pragma once

#include <string>

#include "model/Context.h"
#include "output/LinkPaths.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// Assembles the startup source into the startup object. The error (naming
// the assembler) unless it was started and returned 0.
Expected<void> RunAssembler(Context& ctx, const LinkPaths& paths);

// Links the program from the link script, with the symbol definition for
// the requested library, -x unless ctx.settings.InclDbg and the map file
// when one was asked for. The error (naming ld) unless it was started and
// returned 0.
Expected<void> RunLinker(Context& ctx, const LinkPaths& paths);

}  // namespace output
}  // namespace quarvel
