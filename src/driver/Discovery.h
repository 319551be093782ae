// Module discovery: the depth-first walk of the import graph that builds
// ModuleList in initialisation order and checks every expected key.
#pragma once

#include <string>

#include "diag/QuarvelErr.h"
#include "driver/QuarvelDefs.h"

namespace quarvel {

// Searches list for a node named exactly name; the list's cursor stays.
bool FindModule(const MLList& list, std::string_view name, ModuleInfo*& info);

// Walks the module name and everything it imports. name is replaced by the
// module's own spelling when its object file is read for the first time.
ErrCode GetModule(Context& ctx, ModuleInfo* client, std::string& name, const ModKey& expectedKey);

// The verbose listing of one module, given a copy of its imports header.
void ListModule(Context& ctx, const ModuleInfo& info, MLHeader imports);

}  // namespace quarvel
