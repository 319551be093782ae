#include "query/Costs.h"

#include "objinfo/ElfImage.h"
#include "query/Dominators.h"

namespace quarvel::query {

namespace {

// The dominator tree of the imports between found modules; the roots are
// the modules entered from no importer.
DominatorTree ImportDominators(const FoundProgram& found) {
  Digraph graph;
  std::vector<std::uint32_t> roots;
  std::vector<std::uint32_t> successors;
  for (const FoundModule& module : found.modules) {
    successors.clear();
    for (const FoundImport& import : found.ImportsOf(module)) {
      if (const FoundModule* imported = found.ModuleOf(import))
        successors.push_back(static_cast<std::uint32_t>(found.IndexOf(*imported)));
    }
    if (module.enteredFrom == kNoName)
      roots.push_back(static_cast<std::uint32_t>(found.IndexOf(module)));
    graph.AddNode(successors);
  }
  return Dominators(graph, roots);
}

std::vector<std::uint64_t> Totals(const std::vector<SectionSizes>& sizes) {
  std::vector<std::uint64_t> bytes;
  bytes.reserve(sizes.size());
  for (const SectionSizes& size : sizes) bytes.push_back(size.Total());
  return bytes;
}

}  // namespace

std::vector<std::uint64_t> RetainedOf(const FoundProgram& found,
                                      const std::vector<SectionSizes>& sizes) {
  return ImportDominators(found).Retained(Totals(sizes));
}

void FillRetained(const FoundProgram& found, ModuleCosts& costs) {
  DominatorTree tree = ImportDominators(found);
  costs.retained = tree.Retained(Totals(costs.sizes));
  costs.dominator = std::move(tree.idom);
  for (std::uint32_t& module : costs.dominator) {
    if (module == kEntry || module == kUnreachable) module = kNoDominator;
  }
}

Expected<ModuleCosts> CostsOf(const FoundProgram& found) {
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
  FillRetained(found, costs);
  return costs;
}

}  // namespace quarvel::query
