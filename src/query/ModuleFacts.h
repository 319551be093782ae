// What the views say of a module and of an import, the same in each view.
#pragma once

#include <string>

#include "objinfo/FoundProgram.h"

namespace quarvel::query {

// A module's bodies as the views list them: "init", "term", "init,term" or
// "-".
std::string BodyFlags(const FoundModule& module);

// The import's expected key is the imported module's own; false for a
// module that was not found.
bool ImportMatches(const FoundProgram& found, const FoundImport& import);

}  // namespace quarvel::query
