// The verbose listing: each module as discovery first enters it, with
// -verbose+ its key and the names and expected keys of its imports.
#pragma once

#include "model/Context.h"

namespace quarvel {

// Lists one module, given a copy of its imports header (the module's own
// cursor stays).
void ListModule(Context& ctx, const ModuleInfo& info, MLHeader imports);

}  // namespace quarvel
