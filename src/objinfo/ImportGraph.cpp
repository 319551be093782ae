/*
 * Turns a found program into a graph whose nodes are numbered by place in modules, with missing
 * modules numbered after them. Edges are added module by module, and the reversed graph is made
 * once all nodes are in.
 */
#include "objinfo/ImportGraph.h"

#include <unordered_map>

namespace quarvel {
inline namespace objinfo {

ImportGraph::ImportGraph(const FoundProgram& found)
    : moduleCount_(static_cast<std::uint32_t>(found.modules.size())) {
  // The missing modules first, in the order the walk met them, then any
  // other name imported but not found (none, unless the walk stopped).
  std::unordered_map<NameId, std::uint32_t> missingNode;
  const auto missing = [&](NameId name) {
    // With 3 found modules, the first missing name becomes node 3 and the next node 4; a repeated
    // name keeps its node.
    const auto [at, added] =
        missingNode.emplace(name, moduleCount_ + static_cast<std::uint32_t>(missing_.size()));
    if (added) missing_.push_back(name);
    return at->second;
  };
  for (const Problem& problem : found.problems) {
    if (const auto* gone = std::get_if<MissingObject>(&problem)) {
      const NameId name = found.Find(gone->module);
      // A name that has a module after all must not get a second node.
      if (name != kNoName && found.ModuleOf(name) == nullptr) missing(name);
    }
  }
  places_.reserve(found.imports.size());
  std::vector<std::uint32_t> successors;
  for (const FoundModule& module : found.modules) {
    successors.clear();
    for (std::uint32_t k = 0; k < module.importCount; ++k) {
      const std::uint32_t place = module.firstImport + k;
      const FoundImport& import = found.imports[place];
      const FoundModule* imported = found.ModuleOf(import);
      successors.push_back(imported != nullptr
                               ? static_cast<std::uint32_t>(found.IndexOf(*imported))
                               : missing(import.module));
      // Pushed in step with successors, so that an edge's number also indexes places_.
      places_.push_back(place);
    }
    imports_.AddNode(successors);
    if (module.enteredFrom == kNoName)
      roots_.push_back(static_cast<std::uint32_t>(found.IndexOf(module)));
  }
  // Edges already point at these nodes, so they must exist before the graph is reversed.
  for (std::size_t k = 0; k < missing_.size(); ++k) imports_.AddNode({});
  importers_ = imports_.Reversed();
}

}  // namespace objinfo
}  // namespace quarvel
