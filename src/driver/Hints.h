// Hints: lines on the error output, after everything the run itself writes
// there, that tell the user where to look. They change nothing of the run.
#pragma once

#include "driver/Context.h"
#include "model/LinkOptions.h"
#include "objinfo/FindProgram.h"
#include "objinfo/ImportGraph.h"
#include "support/ArgsSupport.h"

namespace quarvel {
inline namespace driver {

// A command line that does not fit the template: the item at fault and
// what is wrong with it, and where the options are told.
void HintCommandLine(Context& ctx, const Error& refusal);

// A program path that names no module, ProgramFromPath's refusal: the part
// of it at fault, the rule it breaks, and the way round it where there is
// one.
void HintProgramPath(Context& ctx, const Error& refusal);

// An -indir or "M2Lv3:" directory that does not exist.
void HintMissingDirectories(Context& ctx, const LinkOptions& options);

// A module whose object file was not found: who imports it, every
// directory searched, in order, with where each came from, and the object
// files there whose names are near its name ("did you mean ...?").
void HintMissingModule(Context& ctx, const LinkOptions& options, const MissingObject& missing);

// An object file whose own key symbol names another module than its file
// name: the link uses that file all the same.
void HintOtherModuleName(Context& ctx, const FoundProgram& found, const FoundModule& module);

// A warning for each object file of another user in a directory that others
// may write (ForeignObjectLines).
void HintForeignObjects(Context& ctx, const FoundProgram& found);

// After a key-mismatch report: each importer to recompile with its object
// file and the keys (the first few, then how many more), and the
// quarvel-query command line that lists them all.
void HintRecompile(Context& ctx, const LinkOptions& options, const ProgramView& view);

// The object files that a module's object hides in a later object
// directory (the first few, then how many more and where all are listed).
void HintShadowed(Context& ctx, const LinkOptions& options, const FoundProgram& found);

// Writes the hints gathered so far to the error output.
void WriteHints(Context& ctx);

}  // namespace driver
}  // namespace quarvel
