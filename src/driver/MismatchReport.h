// The key-mismatch report: for every module with an importer that expects
// another key, the importers that agree and those that do not.
#pragma once

#include "model/Context.h"

namespace quarvel {

void PrintKeyMismatches(Context& ctx, MLHeader modules);

}  // namespace quarvel
