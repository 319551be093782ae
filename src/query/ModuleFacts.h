// What the views say of a module and of an import, the same in each view.
#pragma once

#include <cstdint>
#include <string>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel::query {

// A module's bodies as the views list them: "init", "term", "init,term" or
// "-".
std::string BodyFlags(const FoundModule& module);

// The import's expected key is the imported module's own; false for a
// module that was not found.
bool ImportMatches(const FoundProgram& found, const FoundImport& import);

// A count of bytes as people read it, its digits in groups of three
// ("349,443").
std::string Grouped(std::uint64_t value);

}  // namespace quarvel::query
