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

// Writes the startup source of found at path (paths.startupSource in a
// link; paths name the program and the file in its text) in one call: the
// header, the start data block (with the -stack size minStack when above
// 0) and the entry labels; the code (entry, initialisation calls in
// initialisation order, the stop label, termination calls in reverse
// order, exit: a module with a termination body alone gets no call, its
// state byte is set at its place among the calls, so that it is terminated
// once the initialisation has reached it); the trailer with compilerId.
// The file is written beside path and put in place whole once it is
// complete, as OutputFile writes (an existing file is replaced); the error
// (naming path) when it cannot be opened, written or put in place, after
// which nothing of it is left. A stop while it is written (the trace's
// Halt) leaves nothing either.
Expected<void> WriteStartupFile(const std::string& path, const FoundProgram& found,
                                const LinkPaths& paths, std::int32_t minStack,
                                std::string_view compilerId, const StartupConsole& console);

}  // namespace output
}  // namespace quarvel
