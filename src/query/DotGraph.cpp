#include "query/DotGraph.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "model/Keys.h"
#include "query/ModuleFacts.h"
#include "support/TextEscapes.h"

namespace quarvel::query {
namespace {

std::string Quoted(std::string_view label) { return "\"" + std::string(label) + "\""; }

// A module's label: its name, key and bodies, and for a hub how many of the
// modules shown import it.
std::string NodeLabel(const FoundProgram& found, const FoundModule& module, std::size_t importers) {
  std::string label = DotLabel(found.Name(module)) + "\\n" + KeyToHexStr(module.key);
  if (module.hasInit || module.hasTerm) label += "\\n" + BodyFlags(module);
  if (importers != 0) label += "\\nimported by " + std::to_string(importers) + " modules";
  return Quoted(label);
}

// An import drawn as nothing but an edge: its key matches and it closes no
// cycle.
bool IsPlain(const FoundProgram& found, const FoundImport& import) {
  return ImportMatches(found, import) && !import.closesCycle;
}

// For each module shown, the number of shown modules that import it when
// that makes it a hub (more than half of the modules shown, and at least
// kHubImporters), whose plain imports are not drawn one by one; 0 for any
// other module.
std::vector<std::size_t> HubImporters(const ImportGraph& graph, const std::vector<bool>& shown) {
  std::vector<std::size_t> importers(graph.ModuleCount(), 0);
  std::size_t shownCount = 0;
  for (std::uint32_t i = 0; i < graph.ModuleCount(); ++i) {
    if (!shown[i]) continue;
    ++shownCount;
    for (const std::uint32_t to : graph.Imports(i)) {
      if (!graph.IsMissing(to) && shown[to]) ++importers[to];
    }
  }
  for (std::size_t& count : importers) {
    if (count < kHubImporters || 2 * count <= shownCount) count = 0;
  }
  return importers;
}

// The found modules within depth imports of the module at start, following
// imports down and importers up (not both in one path).
std::vector<bool> Neighbourhood(const ImportGraph& graph, std::uint32_t start, int depth) {
  std::vector<bool> shown(graph.ModuleCount(), false);
  shown[start] = true;
  for (const bool down : {true, false}) {
    std::vector<int> distance(graph.ModuleCount(), -1);
    std::deque<std::uint32_t> queue{start};
    distance[start] = 0;
    while (!queue.empty()) {
      const std::uint32_t at = queue.front();
      queue.pop_front();
      if (distance[at] == depth) continue;
      for (const std::uint32_t next : down ? graph.Imports(at) : graph.Importers(at)) {
        if (graph.IsMissing(next) || distance[next] >= 0) continue;
        distance[next] = distance[at] + 1;
        shown[next] = true;
        queue.push_back(next);
      }
    }
  }
  return shown;
}

void AppendEdge(std::string& dot, const std::string& from, const std::string& to,
                const FoundImport& import, const std::optional<ModKey>& key) {
  dot += "  " + from + " -> " + to;
  std::vector<std::string> attributes;
  if (key && !KeyMatch(import.expected, *key)) {
    attributes.push_back("color=red");
    attributes.push_back("fontcolor=red");
    attributes.push_back("label=" + Quoted("expects " + KeyToHexStr(import.expected) + "\\nis " +
                                           KeyToHexStr(*key)));
  }
  if (import.closesCycle) attributes.push_back("style=dashed");
  if (!attributes.empty()) {
    dot += " [";
    for (std::size_t i = 0; i < attributes.size(); ++i) dot += (i ? ", " : "") + attributes[i];
    dot += "]";
  }
  dot += ";\n";
}

}  // namespace

std::optional<DotGraph> DotText(const ProgramView& view, const GraphRequest& request) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  std::vector<bool> shown(found.modules.size(), true);
  // The missing modules drawn, by node: each is drawn once, with the first
  // import of it that is drawn.
  std::vector<bool> shownMissing(graph.NodeCount() - graph.ModuleCount(), false);
  std::size_t centre = found.modules.size();
  if (!request.around.empty()) {
    const auto start =
        std::find_if(found.modules.begin(), found.modules.end(),
                     [&](const FoundModule& m) { return found.Name(m) == request.around; });
    if (start == found.modules.end()) return std::nullopt;
    centre = found.IndexOf(*start);
    shown = Neighbourhood(graph, static_cast<std::uint32_t>(centre), request.depth);
  }
  const std::vector<std::size_t> hubs = request.allEdges
                                            ? std::vector<std::size_t>(found.modules.size(), 0)
                                            : HubImporters(graph, shown);
  DotGraph drawn;
  std::string dot;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!shown[i]) continue;
    ++drawn.nodes;
    dot += "  m" + std::to_string(i) + " [label=" + NodeLabel(found, found.modules[i], hubs[i]);
    dot += i == centre ? ", peripheries=2, style=bold];\n" : "];\n";
  }
  for (std::uint32_t i = 0; i < graph.ModuleCount(); ++i) {
    if (!shown[i]) continue;
    const std::string from = "m" + std::to_string(i);
    const std::span<const std::uint32_t> places = graph.ImportPlaces(i);
    const std::span<const std::uint32_t> imports = graph.Imports(i);
    for (std::size_t k = 0; k < imports.size(); ++k) {
      const FoundImport& import = found.imports[places[k]];
      const std::uint32_t to = imports[k];
      if (!graph.IsMissing(to)) {
        if (!shown[to] || (hubs[to] != 0 && IsPlain(found, import))) continue;
        AppendEdge(dot, from, "m" + std::to_string(to), import, found.modules[to].key);
        ++drawn.edges;
        continue;
      }
      const std::uint32_t gone = to - graph.ModuleCount();
      const std::string node = "x" + std::to_string(gone);
      if (!shownMissing[gone]) {
        shownMissing[gone] = true;
        dot += "  " + node + " [label=" + Quoted(DotLabel(found.Name(import)) + "\\n(missing)") +
               ", style=dashed, color=grey, fontcolor=grey];\n";
        ++drawn.nodes;
      }
      AppendEdge(dot, from, node, import, std::nullopt);
      ++drawn.edges;
    }
  }
  drawn.text = "digraph " + Quoted(DotLabel(found.program)) + " {\n";
  // A large graph: fewer rounds of dot's crossing reduction and of its
  // network simplex for the x coordinates, which take dot minutes at full
  // strength on a thousand modules (the layout stays readable).
  if (drawn.nodes + drawn.edges > kQuickLayout)
    drawn.text += "  graph [nslimit=0.2, mclimit=0.3];\n";
  drawn.text += "  node [shape=box];\n";
  drawn.text += dot;
  drawn.text += "}\n";
  return drawn;
}

}  // namespace quarvel::query
