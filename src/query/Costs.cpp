#include "query/Costs.h"

#include "objinfo/ElfImage.h"
#include "query/Dominators.h"

namespace quarvel::query {

std::vector<std::uint64_t> RetainedOf(const FoundProgram& found,
                                      const std::vector<SectionSizes>& sizes) {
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
  std::vector<std::uint64_t> bytes;
  bytes.reserve(sizes.size());
  for (const SectionSizes& size : sizes) bytes.push_back(size.Total());
  return Dominators(graph, roots).Retained(bytes);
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
  costs.retained = RetainedOf(found, costs.sizes);
  return costs;
}

}  // namespace quarvel::query
