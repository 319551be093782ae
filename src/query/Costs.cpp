/*
 * Sums each module's section sizes and carries them up the dominator tree of the imports to get
 * what it retains. CostsOf must fill the sizes before FillRetained reads them. Each vector of the
 * result is indexed like found.modules.
 */
#include "query/Costs.h"

#include "query/Dominators.h"

namespace quarvel::query {

namespace {

// The dominator tree of the imports between found modules.
DominatorTree ImportDominators(const ImportGraph& graph) {
  return Dominators(graph.Edges(), graph.ImporterEdges(), graph.Roots());
}

// The bytes of each node of the graph: a found module's, and none for a
// missing one.
std::vector<std::uint64_t> Totals(const ImportGraph& graph,
                                  const std::vector<SectionSizes>& sizes) {
  std::vector<std::uint64_t> bytes(graph.NodeCount(), 0);
  for (std::size_t at = 0; at < sizes.size() && at < bytes.size(); ++at)
    bytes[at] = sizes[at].Total();
  return bytes;
}

}  // namespace

void FillRetained(const ImportGraph& graph, ModuleCosts& costs) {
  DominatorTree tree = ImportDominators(graph);
  // Retained reads tree.idom, so it must run before the move below. A lone root of 10 bytes
  // importing one module of 5 retains 15.
  costs.retained = tree.Retained(Totals(graph, costs.sizes));
  // Missing modules are the nodes from ModuleCount() up, so this drops just them.
  costs.retained.resize(graph.ModuleCount());
  costs.dominator = std::move(tree.idom);
  costs.dominator.resize(graph.ModuleCount());
  for (std::uint32_t& module : costs.dominator) {
    if (module == kEntry || module == kUnreachable) module = kNoDominator;
  }
}

ModuleCosts CostsOf(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  ModuleCosts costs;
  costs.sizes.reserve(found.modules.size());
  for (const FoundModule& module : found.modules) {
    const SectionSizes* read = found.SizesOf(module);
    // An unread module still takes a slot, or later sizes would shift to wrong modules.
    costs.sizes.push_back(read != nullptr ? *read : SectionSizes{});
  }
  FillRetained(view.Graph(), costs);
  return costs;
}

SectionSizes ProgramSizes(const ModuleCosts& costs) {
  SectionSizes total;
  for (const SectionSizes& sizes : costs.sizes) total += sizes;
  return total;
}

}  // namespace quarvel::query
