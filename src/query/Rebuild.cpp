/*
 * Compares the key each import was compiled with to the key its module has now, and turns the
 * differences into a list and then text. One pass over the imports gives every mismatching module
 * a reason; on request, a breadth-first walk up the importers spreads it further. The reason
 * strings double as visited marks, and one index must mean the same module in found.modules and in
 * the graph.
 */
#include "query/Rebuild.h"

#include <cstdint>
#include <deque>
#include <string_view>

#include "model/Keys.h"

namespace quarvel::query {
namespace {

std::string StaleReason(const FoundProgram& found, const FoundImport& import, const ModKey& now) {
  return "compiled against " + std::string(found.Name(import)) + " " +
         KeyToHexStr(import.expected) + ", which is now " + KeyToHexStr(now);
}

}  // namespace

std::vector<Recompile> ModulesToRecompile(const FoundProgram& found, const ImportGraph& graph,
                                          bool all) {
  std::vector<std::string> reason(found.modules.size());
  std::deque<std::size_t> added;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    for (const FoundImport& import : found.ImportsOf(found.modules[i])) {
      const FoundModule* imported = found.ModuleOf(import);
      // An import with no found module has no key to compare, so it adds no reason.
      if (imported == nullptr || KeyMatch(import.expected, imported->key)) continue;
      if (!reason[i].empty()) reason[i] += "; ";
      reason[i] += StaleReason(found, import, imported->key);
    }
    if (!reason[i].empty()) added.push_back(i);
  }
  if (all) {
    while (!added.empty()) {
      const std::size_t at = added.front();
      added.pop_front();
      for (const std::uint32_t importer : graph.Importers(static_cast<std::uint32_t>(at))) {
        // The first reason stays and a module is queued at most once, so the walk ends even when
        // imports form a cycle.
        if (!reason[importer].empty()) continue;
        reason[importer] =
            "imports " + std::string(found.Name(found.modules[at])) + ", which is recompiled";
        added.push_back(importer);
      }
    }
  }
  std::vector<Recompile> modules;
  // Going by index, not by the order of the walk, keeps the order of found.modules.
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!reason[i].empty())
      modules.push_back({std::string(found.Name(found.modules[i])), reason[i]});
  }
  return modules;
}

std::string RebuildText(const std::vector<Recompile>& modules, bool why) {
  std::string text;
  for (const Recompile& m : modules) text += m.name + (why ? "\t" + m.reason : "") + "\n";
  return text;
}

}  // namespace quarvel::query
