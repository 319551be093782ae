// The runs of the platform's GNU assembler and GNU ld: the command lines,
// their echo on the console, and the judgement of the return code. When a
// tool that was started fails (a non-zero status, an interrupt, a signal),
// the file it was writing (the object file, the program) is removed if the
// tool made or changed it, and the error output says so, so that no
// half-written file is taken for a finished one.
#pragma once

#include <string>

#include "model/Context.h"

namespace quarvel {

// Assembles OutDir P_start.asm into OutDir P_start.o (P = ctx.settings.PgmModName).
// True when the assembler was started and returned 0.
bool RunAssembler(Context& ctx);

// Links the program dir P from the link script "T:" P ".lnk", with the
// symbol definition for the requested library, -x unless ctx.settings.InclDbg and a
// map file dir MapFileName when one was asked for. True when ld was started
// and returned 0.
bool RunLinker(Context& ctx, const std::string& dir, const std::string& progName);

}  // namespace quarvel
