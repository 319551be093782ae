// quarvel-query graph: the import graph, or a part of it, in Graphviz DOT.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel::query {

// A module that more than half of the modules drawn import, and at least
// this many, is a hub: it is drawn once with the number of its importers,
// and its imports that are plain (matching, closing no cycle) are not drawn.
inline constexpr std::size_t kHubImporters = 16;

// Above this many nodes and edges, the DOT text asks dot for a quicker
// layout.
inline constexpr std::size_t kQuickLayout = 2000;

struct GraphRequest {
  std::string_view around;  // empty for the whole graph
  int depth = 1;
  bool allEdges = false;  // draw the plain imports of hubs too
};

struct DotGraph {
  std::string text;
  std::size_t nodes = 0;  // the nodes and edges drawn
  std::size_t edges = 0;
};

// graph: the import graph in Graphviz DOT; with around, only that module
// (drawn with a double border) and what it imports and what imports it, up
// to depth imports away. None when around names no module of the program.
std::optional<DotGraph> DotText(const ProgramView& view, const GraphRequest& request);

}  // namespace quarvel::query
