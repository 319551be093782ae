// The key-mismatch report: for every module with an importer that expects
// another key, the importers that agree and those that do not, each in the
// order the walk met it.
#pragma once

#include "driver/Context.h"
#include "objinfo/ImportGraph.h"

namespace quarvel {
inline namespace driver {

// With withKeys (-verbose), the keys of each module and of each mismatching
// importer's expectation.
void PrintKeyMismatches(Context& ctx, const ProgramView& view, bool withKeys);

}  // namespace driver
}  // namespace quarvel
