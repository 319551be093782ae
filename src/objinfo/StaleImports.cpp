#include "objinfo/StaleImports.h"

#include <cstdint>
#include <span>

namespace quarvel {
inline namespace objinfo {

std::string StaleReason(std::string_view imported, const ModKey& expected, const ModKey& now) {
  return "compiled against " + std::string(imported) + " " + KeyToHexStr(expected) +
         ", which is now " + KeyToHexStr(now);
}

std::vector<StaleImporter> StaleImporters(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  std::vector<StaleImporter> stale;
  for (std::uint32_t i = 0; i < graph.ModuleCount(); ++i) {
    std::string reason;
    const std::span<const std::uint32_t> imports = graph.Imports(i);
    for (std::size_t k = 0; k < imports.size(); ++k) {
      if (graph.IsMissing(imports[k])) continue;
      const FoundImport& import = found.imports[graph.ImportPlaces(i)[k]];
      const FoundModule& imported = found.modules[imports[k]];
      if (KeyMatch(import.expected, imported.key)) continue;
      if (!reason.empty()) reason += "; ";
      reason += StaleReason(found.Name(import), import.expected, imported.key);
    }
    if (!reason.empty()) stale.push_back({i, std::move(reason)});
  }
  return stale;
}

}  // namespace objinfo
}  // namespace quarvel
