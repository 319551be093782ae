// why: the imports that bring a module into a program, as chains of module
// names from the program module, found by a breadth-first walk of the
// import graph, linear in the modules and imports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel::query {

// A chain of imports: the names from the root it starts at to the module.
using ImportChain = std::vector<std::string_view>;

// The shortest chain from the program module to the module named module:
// the program module alone when module is it. Of chains of equal length,
// the one the walk meets first, following each module's imports in the
// order its object file lists them. A module that the program module does
// not bring in, directly or not, is brought in by another root (SystemRTS,
// CNewLib): its chain starts at the first root that does.
// With all, one shortest chain through each importer of module instead,
// the shortest first and those of equal length in the order the walk
// reaches their importers, so that the first is the one without all.
// None when module is no found module of the program.
std::optional<std::vector<ImportChain>> ImportChains(const ProgramView& view,
                                                     std::string_view module, bool all);

// The importer through which the walk of ImportChains first reaches each
// found module, by its place in FoundProgram::modules: following them back
// from a module gives its chain without all. kNoImporter where a walk
// starts (the program module, and each other root that brings in what the
// program module does not).
inline constexpr std::uint32_t kNoImporter = UINT32_MAX;
std::vector<std::uint32_t> FirstReachingImporters(const ProgramView& view);

// The chains one a line, the names joined by " -> ".
std::string ChainsText(const std::vector<ImportChain>& chains);

}  // namespace quarvel::query
