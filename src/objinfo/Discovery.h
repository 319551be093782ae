// Module discovery: the depth-first walk of the import graph that builds
// ModuleList in initialisation order and checks every expected key.
#pragma once

#include <string>

#include "diag/Diagnostics.h"
#include "model/Context.h"

namespace quarvel {

// Walks the module name and everything it imports. name is replaced by the
// module's own spelling when its object file is read for the first time.
ErrCode GetModule(Context& ctx, ModuleInfo* client, std::string& name, const ModKey& expectedKey);

}  // namespace quarvel
