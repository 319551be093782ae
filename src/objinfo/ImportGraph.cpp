/*
 * Turns each module's imports into graph edges between places in modules, then reverses the
 * finished graph to get the importers.
 */
#include "objinfo/ImportGraph.h"

namespace quarvel {
inline namespace objinfo {

ImportGraph::ImportGraph(const FoundProgram& found) {
  places_.reserve(found.imports.size());
  std::vector<std::uint32_t> successors;
  for (const FoundModule& module : found.modules) {
    successors.clear();
    for (std::uint32_t k = 0; k < module.importCount; ++k) {
      const std::uint32_t place = module.firstImport + k;
      if (const FoundModule* imported = found.ModuleOf(found.imports[place])) {
        successors.push_back(static_cast<std::uint32_t>(found.IndexOf(*imported)));
        // Pushed in step with successors, so that an edge's number also finds its import, even
        // after imports of modules not found are skipped.
        places_.push_back(place);
      }
    }
    imports_.AddNode(successors);
    if (module.enteredFrom == kNoName)
      roots_.push_back(static_cast<std::uint32_t>(found.IndexOf(module)));
  }
  importers_ = imports_.Reversed();
}

}  // namespace objinfo
}  // namespace quarvel
