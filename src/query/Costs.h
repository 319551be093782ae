// What each module costs the program: the bytes its object file puts into
// the program, by kind, and the bytes that leave the program with it once
// nothing imports it any more (those of the modules it dominates in the
// import graph from the roots, its own included).
#pragma once

#include <cstdint>
#include <vector>

#include "objinfo/FindProgram.h"
#include "objinfo/SectionSizes.h"
#include "support/Expected.h"

namespace quarvel::query {

struct ModuleCosts {
  std::vector<SectionSizes> sizes;      // by module, in initialisation order
  std::vector<std::uint64_t> retained;  // by module, in initialisation order
};

// The section sizes of every found module: those the search read with its
// object file, or else read again from the file as it was opened; the
// error names the file that could not be read.
Expected<ModuleCosts> CostsOf(const FoundProgram& found);

// What each module retains of sizes (one a module), from the imports
// between found modules; the roots are the modules entered from no
// importer.
std::vector<std::uint64_t> RetainedOf(const FoundProgram& found,
                                      const std::vector<SectionSizes>& sizes);

}  // namespace quarvel::query
