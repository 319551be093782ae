#include "query/ModuleFacts.h"

#include "model/Keys.h"

namespace quarvel::query {

std::string BodyFlags(const FoundModule& module) {
  if (module.hasInit && module.hasTerm) return "init,term";
  if (module.hasInit) return "init";
  if (module.hasTerm) return "term";
  return "-";
}

bool ImportMatches(const FoundProgram& found, const FoundImport& import) {
  const FoundModule* module = found.ModuleOf(import);
  return module != nullptr && KeyMatch(import.expected, module->key);
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::vector<Mismatch> Mismatches(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  std::vector<Mismatch> mismatches;
  for (std::uint32_t module = 0; module < graph.ModuleCount(); ++module) {
    const std::span<const std::uint32_t> imports = graph.Imports(module);
    for (std::size_t k = 0; k < imports.size(); ++k) {
      const FoundImport& import = found.imports[graph.ImportPlaces(module)[k]];
      if (!graph.IsMissing(imports[k]) && !ImportMatches(found, import))
        mismatches.push_back({found.modules[module].name, import});
    }
  }
  return mismatches;
}

}  // namespace quarvel::query
