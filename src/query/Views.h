// The views of quarvel-query, each a text made from the program as
// FindProgram found it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"
#include "query/Costs.h"

namespace quarvel::query {

// A module whose object file was found in no object directory, with the
// modules that import it in the order the walk met them.
struct MissingModule {
  std::string name;
  std::vector<std::string> importers;
};

// The missing modules of found, in the order the walk first met each.
std::vector<MissingModule> MissingModules(const FoundProgram& found);

// order: NAME<TAB>FILE<TAB>FLAGS a line, in initialisation order.
std::string OrderText(const FoundProgram& found);

// objects: the object files in link-script order, one a line.
std::string ObjectsText(const FoundProgram& found);

// json: the whole program as one JSON document (format 4), with each
// module's costs (one a module of found) and its shadowed object files.
std::string JsonText(const FoundProgram& found, const ModuleCosts& costs);

// size: NAME<TAB>TEXT<TAB>DATA<TAB>BSS<TAB>RETAINED a line, the largest
// retained first and modules that retain as much in initialisation order,
// then the line of the whole program, "(total)", whose RETAINED is the sum
// of every module's bytes.
std::string SizeText(const FoundProgram& found, const ModuleCosts& costs);

// shadowed: NAME<TAB>USED<TAB>SHADOWED a line for each module that has
// shadowed object files, in initialisation order; its shadowed paths in
// search order, one a field (a TAB between two).
std::string ShadowedText(const FoundProgram& found);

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
std::optional<DotGraph> DotText(const FoundProgram& found, const ImportGraph& graph,
                                const GraphRequest& request);

struct Recompile {
  std::string name;
  std::string reason;
};

// rebuild: every importer whose expected key of a module differs from that
// module's own key; with all, also every module that imports one of them,
// transitively; in initialisation order.
std::vector<Recompile> ModulesToRecompile(const FoundProgram& found, const ImportGraph& graph,
                                          bool all);
std::string RebuildText(const std::vector<Recompile>& modules, bool why);

}  // namespace quarvel::query
