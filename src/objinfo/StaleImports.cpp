/*
 * Finds imports whose recorded key differs from the key of the module found, and words them for
 * each importer. Mismatches walks the import graph, and StaleImporters folds its list into one
 * entry per importer, relying on the order of that list.
 */
#include "objinfo/StaleImports.h"

#include <cstdint>
#include <span>

namespace quarvel {
inline namespace objinfo {

std::string StaleReason(std::string_view imported, const ModKey& expected, const ModKey& now) {
  return "compiled against " + std::string(imported) + " " + KeyToHexStr(expected) +
         ", which is now " + KeyToHexStr(now);
}

std::vector<Mismatch> Mismatches(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  std::vector<Mismatch> mismatches;
  for (std::uint32_t i = 0; i < graph.ModuleCount(); ++i) {
    const std::span<const std::uint32_t> imports = graph.Imports(i);
    for (std::size_t k = 0; k < imports.size(); ++k) {
      // This test must come first, because the import's number is used below as an index into
      // found.modules.
      if (graph.IsMissing(imports[k])) continue;
      const FoundImport& import = found.imports[graph.ImportPlaces(i)[k]];
      if (!KeyMatch(import.expected, found.modules[imports[k]].key))
        mismatches.push_back({i, import});
    }
  }
  return mismatches;
}

std::vector<StaleImporter> StaleImporters(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  std::vector<StaleImporter> stale;
  for (const Mismatch& m : Mismatches(view)) {
    // Comparing with the last entry is enough because one importer's mismatches are adjacent:
    // importers 2, 2, 5 give two entries, the first with two reasons.
    if (stale.empty() || stale.back().module != m.importer) stale.push_back({m.importer, {}});
    std::string& reason = stale.back().reason;
    if (!reason.empty()) reason += "; ";
    reason += StaleReason(found.Name(m.import), m.import.expected, found.ModuleOf(m.import)->key);
  }
  return stale;
}

}  // namespace objinfo
}  // namespace quarvel
