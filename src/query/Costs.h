// What each module costs the program: the bytes its object file puts into
// the program, by kind, and the bytes that leave the program with it once
// nothing imports it any more (those of the modules it dominates in the
// import graph from the roots, its own included).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"
#include "objinfo/SectionSizes.h"

namespace quarvel::query {

// The name of the whole program's line, in size and diff as in a budget.
inline constexpr std::string_view kTotalName = "(total)";

// The immediate dominator of a module that no other module dominates: a
// root, or a module that two roots bring in on separate ways.
inline constexpr std::uint32_t kNoDominator = UINT32_MAX;

struct ModuleCosts {
  std::vector<SectionSizes> sizes;      // by module, in initialisation order
  std::vector<std::uint64_t> retained;  // by module, in initialisation order
  // By module, in initialisation order: the index of the module that
  // immediately dominates it, or kNoDominator; empty when not worked out.
  std::vector<std::uint32_t> dominator;
};

// The section sizes of every found module, as the search read them with its
// object file (no view opens one): a view that shows costs asks the search
// for the sizes; a module whose sizes were not read costs nothing. With
// what each retains and its dominator.
ModuleCosts CostsOf(const ProgramView& view);

// The program's sizes: the sum of every module's.
SectionSizes ProgramSizes(const ModuleCosts& costs);

// What each module retains of costs.sizes, and its immediate dominator,
// from the imports (a missing module retains nothing and dominates
// nothing); the roots are the modules entered from no importer.
void FillRetained(const ImportGraph& graph, ModuleCosts& costs);

}  // namespace quarvel::query
