#include "objinfo/StaleImports.h"

namespace quarvel {
inline namespace objinfo {

std::string StaleReason(std::string_view imported, const ModKey& expected, const ModKey& now) {
  return "compiled against " + std::string(imported) + " " + KeyToHexStr(expected) +
         ", which is now " + KeyToHexStr(now);
}

std::vector<StaleImporter> StaleImporters(const FoundProgram& found) {
  std::vector<StaleImporter> stale;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    std::string reason;
    for (const FoundImport& import : found.ImportsOf(found.modules[i])) {
      const FoundModule* imported = found.ModuleOf(import);
      if (imported == nullptr || KeyMatch(import.expected, imported->key)) continue;
      if (!reason.empty()) reason += "; ";
      reason += StaleReason(found.Name(import), import.expected, imported->key);
    }
    if (!reason.empty()) stale.push_back({i, std::move(reason)});
  }
  return stale;
}

}  // namespace objinfo
}  // namespace quarvel
