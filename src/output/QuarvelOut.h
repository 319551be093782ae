// The two generated files of a link: the startup source (GNU assembler for
// 32-bit big-endian PowerPC) that runs every module's initialisation and
// termination body, and the GNU ld script that names every input.
#pragma once

#include "support/Assertions.h"
#include <string>
#include <string_view>

#include "driver/QuarvelDefs.h"

namespace quarvel {

// Stops the run, with where as the place of the stop, when the program has
// more modules with an initialisation body than a startup source can hold
// (32,600: the frame size and the state byte displacements are signed
// 16-bit fields); the driver checks before the startup source is opened.
void CheckStartupFits(const Context& ctx, const CallSite& where = CallSite::Current());

// Startup source. fileName becomes dir, progName, "_start" and ".asm"
// joined, and ctx.StartupChan is opened on it (an existing file is
// emptied). False when it cannot be opened.
bool OpenStartupFile(Context& ctx, const std::string& dir, const std::string& progName,
                     std::string& fileName);
// The header, the start data block and the entry labels.
void IntroStartupFile(Context& ctx, const std::string& progName, const std::string& fileName);
// The code: entry, initialisation calls in ModuleList order, the stop
// label, termination calls in reverse order, exit.
void CallsStartupFile(Context& ctx, const std::string& progName);
// The trailer with the compiler identification.
void FinishStartupFile(Context& ctx, std::string_view compilerId);

// Link script. fileName becomes "T:" (the host's private temporary
// directory), progName and ".lnk" joined, and ctx.LnkChan is opened on it.
// False when the temporary directory is refused or the file cannot be
// opened; the reason is written to standard error.
bool OpenLnkFile(Context& ctx, const std::string& progName, std::string& fileName);
// The INPUT lines (startup object, module objects, libraries) and the
// SECTIONS line that keeps Mod2Key. Always true.
bool DoLnkFile(Context& ctx, const std::string& dir, const std::string& progName);

// The link script's path for progName: the host's "T:", progName and
// ".lnk". Empty with reason set when the temporary directory is refused.
std::string LnkFilePath(const std::string& progName, std::string* reason = nullptr);

// How an input file name is written in the link script. An object file
// names a file; a library is the user's own ld input spelling, so its
// leading "-l" (ld's library search) and a leading "=" or "$SYSROOT"
// (ld's sysroot prefix) keep their meaning.
enum class LinkItemKind { Object, Library };

// The item as ld's script syntax must see it: unchanged when ld reads it as
// one file name; in double quotes when it holds a character that the
// script syntax splits on or cannot begin a name with; an object item that
// ld would take for a library ("-l...") is quoted, and one that ld would
// put under the sysroot (leading "=" or "$SYSROOT") gets "./" in front.
// A name with a double quote cannot be written at all (ld's quoted names
// cannot hold one): the run stops, naming the file, with where as the
// place of the stop.
std::string LinkScriptItem(std::string_view item, LinkItemKind kind,
                           const CallSite& where = CallSite::Current());

}  // namespace quarvel
