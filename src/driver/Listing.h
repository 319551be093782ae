// The verbose listing: each module as discovery first enters it, with
// -verbose+ its key and the names and expected keys of its imports.
#pragma once

#include "model/Context.h"
#include "objinfo/FindProgram.h"

namespace quarvel {
inline namespace driver {

// Lists one module of found, with its imports as its object file names them.
void ListModule(Context& ctx, const FoundProgram& found, const FoundModule& module);

}  // namespace driver
}  // namespace quarvel
