/*
 * Words a module's bodies, checks an import's key and groups a number's digits, each from its
 * arguments alone.
 */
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
  // Works from the right: 1234567 becomes 1234,567, then 1,234,567; three digits or fewer get no
  // comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace quarvel::query
