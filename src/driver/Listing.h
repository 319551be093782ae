// The verbose listing: each module as discovery first enters it, with
// -verbose+ its key and the names and expected keys of its imports.
#pragma once

#include "driver/Context.h"
#include "objinfo/FindProgram.h"

namespace quarvel {
inline namespace driver {

// Lists one module of found: its name, and with withImports (-verbose+) its
// key and its imports as its object file names them.
void ListModule(Context& ctx, const FoundProgram& found, const FoundModule& module,
                bool withImports);

}  // namespace driver
}  // namespace quarvel
