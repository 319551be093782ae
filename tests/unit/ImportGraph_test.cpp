#include "objinfo/ImportGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FoundFixture.h"

namespace quarvel {
namespace {

using Indices = std::vector<std::uint32_t>;

Indices Of(std::span<const std::uint32_t> row) { return Indices(row.begin(), row.end()); }

// Modules in initialisation order: Sys, a root of its own; A, which imports
// a module that was not found; B, which imports A twice; Main, the other
// root, which imports B and A.
FoundProgram Program() {
  return test::FoundProgramOf("Main",
                              {{.name = "Sys"},
                               {.name = "A", .enteredFrom = "B", .imports = {{"Gone"}}},
                               {.name = "B", .enteredFrom = "Main", .imports = {{"A"}, {"A"}}},
                               {.name = "Main", .imports = {{"B"}, {"A"}}}});
}

TEST(ImportGraph, HoldsTheImportsOfFoundModulesBothWaysAndTheRoots) {
  const FoundProgram found = Program();
  const ImportGraph graph(found);
  ASSERT_EQ(graph.ModuleCount(), 4u);
  EXPECT_EQ(Of(graph.Imports(1)), Indices{});  // Gone was not found
  EXPECT_EQ(Of(graph.Imports(2)), (Indices{1, 1}));
  EXPECT_EQ(Of(graph.Imports(3)), (Indices{2, 1}));
  EXPECT_EQ(Of(graph.Importers(1)), (Indices{2, 2, 3}));
  EXPECT_EQ(Of(graph.Importers(2)), Indices{3});
  EXPECT_EQ(Of(graph.Importers(3)), Indices{});
  EXPECT_EQ(Of(graph.Roots()), (Indices{0, 3}));
  EXPECT_EQ(graph.Edges().EdgeCount(), 4u);
  // Each edge leads back to its import: Main's are the fifth and sixth.
  EXPECT_EQ(Of(graph.ImportPlaces(3)), (Indices{3, 4}));
  for (std::uint32_t place : graph.ImportPlaces(3))
    EXPECT_EQ(found.ModuleOf(found.imports[place]), &found.modules[graph.Imports(3)[place - 3]]);
}

}  // namespace
}  // namespace quarvel
