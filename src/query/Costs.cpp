#include "query/Costs.h"

#include "objinfo/ElfImage.h"
#include "query/Dominators.h"

namespace quarvel::query {

namespace {

// The dominator tree of the imports between found modules.
DominatorTree ImportDominators(const ImportGraph& graph) {
  return Dominators(graph.Edges(), graph.ImporterEdges(), graph.Roots());
}

std::vector<std::uint64_t> Totals(const std::vector<SectionSizes>& sizes) {
  std::vector<std::uint64_t> bytes;
  bytes.reserve(sizes.size());
  for (const SectionSizes& size : sizes) bytes.push_back(size.Total());
  return bytes;
}

}  // namespace

void FillRetained(const ImportGraph& graph, ModuleCosts& costs) {
  DominatorTree tree = ImportDominators(graph);
  costs.retained = tree.Retained(Totals(costs.sizes));
  costs.dominator = std::move(tree.idom);
  for (std::uint32_t& module : costs.dominator) {
    if (module == kEntry || module == kUnreachable) module = kNoDominator;
  }
}

Expected<ModuleCosts> CostsOf(const FoundProgram& found, const ImportGraph& graph) {
  ModuleCosts costs;
  costs.sizes.reserve(found.modules.size());
  for (const FoundModule& module : found.modules) {
    if (const SectionSizes* read = found.SizesOf(module)) {
      costs.sizes.push_back(*read);
      continue;
    }
    Expected<ElfFile> file = ElfFile::Open(found.ObjectPath(module));
    if (!file) return std::move(file.error());
    Expected<SectionSizes> sizes = ReadSectionSizes(file->image());
    if (!sizes) return std::move(sizes.error());
    costs.sizes.push_back(*sizes);
  }
  FillRetained(graph, costs);
  return costs;
}

}  // namespace quarvel::query
