// What the views say of a module and of an import, the same in each view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// An import whose expected key is not the found module's own, with its
// importer.
struct Mismatch {
  NameId importer;
  FoundImport import;
};

// The mismatching imports in module order, then in each module's import
// order.
std::vector<Mismatch> Mismatches(const ProgramView& view);

}  // namespace quarvel::query
