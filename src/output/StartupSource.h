// The startup source of a link: GNU assembler for 32-bit big-endian PowerPC
// that runs every module's initialisation body in initialisation order and the
// termination bodies in reverse order, between the runtime system's start
// and exit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "platform/OutputFile.h"
#include "support/Debugging.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// Why the program cannot have a startup source: more modules with an
// initialisation or a termination body than it can hold (32,600: the frame size and the
// state byte displacements are signed 16-bit fields). The driver checks
// before the startup source is opened.
Expected<void> StartupSourceFits(const FoundProgram& found);

// What the writing of the calls shows besides the file: each module called
// and the section lines on echo (the console with -verbose, none without),
// and the steps on the debug trace.
struct StartupConsole {
  std::ostream* echo;
  Debugging& trace;
};

// Startup source: file is opened on paths.startupSource (an existing file
// is replaced when it is closed). The error when it cannot be opened.
Expected<void> OpenStartupFile(OutputFile& file, const LinkPaths& paths);
// The header, the start data block (with the -stack size minStack when
// above 0) and the entry labels.
void IntroStartupFile(OutputFile& file, const FoundProgram& found, const LinkPaths& paths,
                      std::int32_t minStack);
// The code: entry, initialisation calls in initialisation order, the stop
// label, termination calls in reverse order, exit. A module with a
// termination body alone gets no call: its state byte is set at its place
// among the calls, so that it is terminated once the initialisation has
// reached it.
void CallsStartupFile(OutputFile& file, const FoundProgram& found, const LinkPaths& paths,
                      const StartupConsole& console);
// The trailer with the compiler identification.
void FinishStartupFile(OutputFile& file, std::string_view compilerId);

}  // namespace output
}  // namespace quarvel
