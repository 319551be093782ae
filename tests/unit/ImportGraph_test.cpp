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
// Gone and Lost, whose object files were not found; B, which imports A
// twice and Gone; Main, the other root, which imports B and A. The walk met
// Lost first.
FoundProgram Program() {
  FoundProgram found = test::FoundProgramOf(
      "Main", {{.name = "Sys"},
               {.name = "A", .enteredFrom = "B", .imports = {{"Gone"}, {"Lost"}}},
               {.name = "B", .enteredFrom = "Main", .imports = {{"A"}, {"A"}, {"Gone"}}},
               {.name = "Main", .imports = {{"B"}, {"A"}}}});
  found.problems = {MissingObject{"Lost", "Lost.o", "", "A"},
                    MissingObject{"Gone", "Gone.o", "", "A"},
                    MissingObject{"Gone", "Gone.o", "", "B"}};
  return found;
}

TEST(ImportGraph, HoldsEveryImportBothWaysMissingModulesAfterTheFoundOnesAndTheRoots) {
  const FoundProgram found = Program();
  const ImportGraph graph(found);
  ASSERT_EQ(graph.ModuleCount(), 4u);
  // Lost and Gone, in the order the walk met them.
  ASSERT_EQ(graph.NodeCount(), 6u);
  EXPECT_FALSE(graph.IsMissing(3));
  EXPECT_TRUE(graph.IsMissing(4));
  EXPECT_EQ(found.Name(graph.MissingName(4)), "Lost");
  EXPECT_EQ(found.Name(graph.MissingName(5)), "Gone");
  EXPECT_EQ(Of(graph.Imports(1)), (Indices{5, 4}));
  EXPECT_EQ(Of(graph.Imports(2)), (Indices{1, 1, 5}));
  EXPECT_EQ(Of(graph.Imports(3)), (Indices{2, 1}));
  EXPECT_EQ(Of(graph.Imports(5)), Indices{});
  EXPECT_EQ(Of(graph.Importers(1)), (Indices{2, 2, 3}));
  EXPECT_EQ(Of(graph.Importers(2)), Indices{3});
  EXPECT_EQ(Of(graph.Importers(3)), Indices{});
  EXPECT_EQ(Of(graph.Importers(5)), (Indices{1, 2}));
  EXPECT_EQ(Of(graph.Roots()), (Indices{0, 3}));
  EXPECT_EQ(graph.Edges().EdgeCount(), 7u);
  // Each edge leads back to its import: Main's are the sixth and seventh.
  EXPECT_EQ(Of(graph.ImportPlaces(3)), (Indices{5, 6}));
  for (std::uint32_t place : graph.ImportPlaces(3))
    EXPECT_EQ(found.ModuleOf(found.imports[place]), &found.modules[graph.Imports(3)[place - 5]]);
  EXPECT_EQ(Of(graph.ImportPlaces(2)), (Indices{2, 3, 4}));
}

}  // namespace
}  // namespace quarvel
