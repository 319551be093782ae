// The startup source of a link: GNU assembler for 32-bit big-endian PowerPC
// that runs every module's initialisation body in initialisation order and the
// termination bodies in reverse order, between the runtime system's start
// and exit.
#pragma once

#include <string>
#include <string_view>

#include "model/Context.h"
#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// Why the program cannot have a startup source: more modules with an
// initialisation body than it can hold (32,600: the frame size and the
// state byte displacements are signed 16-bit fields). The driver checks
// before the startup source is opened.
Expected<void> StartupSourceFits(const FoundProgram& found);

// Startup source: ctx.channels.StartupChan is opened on paths.startupSource
// (an existing file is replaced when it is closed). False when it cannot be
// opened.
bool OpenStartupFile(Context& ctx, const LinkPaths& paths);
// The header, the start data block and the entry labels.
void IntroStartupFile(Context& ctx, const FoundProgram& found, const LinkPaths& paths);
// The code: entry, initialisation calls in initialisation order, the stop
// label, termination calls in reverse order, exit. An error, before any of
// the code is written, when a module has a termination body and no
// initialisation body, which the startup code cannot run yet.
Expected<void> CallsStartupFile(Context& ctx, const FoundProgram& found, const LinkPaths& paths);
// The trailer with the compiler identification.
void FinishStartupFile(Context& ctx, std::string_view compilerId);

}  // namespace output
}  // namespace quarvel
