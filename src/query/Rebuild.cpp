/*
 * Works out which modules to compile again and lists them as text. The stale importers are the
 * first level of a breadth-first walk up the import graph. One reason string for each module index
 * holds the state: non-empty means chosen.
 */
#include "query/Rebuild.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "objinfo/StaleImports.h"

namespace quarvel::query {

std::vector<Recompile> ModulesToRecompile(const ProgramView& view, bool all) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  std::vector<std::string> reason(found.modules.size());
  std::vector<std::uint32_t> level;
  for (StaleImporter& stale : StaleImporters(view)) {
    reason[stale.module] = std::move(stale.reason);
    level.push_back(static_cast<std::uint32_t>(stale.module));
  }
  while (all && !level.empty()) {
    std::vector<std::uint32_t> next;
    for (const std::uint32_t at : level) {
      for (const std::uint32_t importer : graph.Importers(at)) {
        // Already chosen, so its first reason stands; this also ends the walk when imports form a
        // cycle.
        if (!reason[importer].empty()) continue;
        reason[importer] =
            "imports " + std::string(found.Name(found.modules[at])) + ", which is recompiled";
        next.push_back(importer);
      }
    }
    // Sorted, so that the lowest index gives the reason: if 2 and 5 in this level are both
    // imported by 7, its reason names 2.
    std::sort(next.begin(), next.end());
    level = std::move(next);
  }
  std::vector<Recompile> modules;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!reason[i].empty())
      modules.push_back({std::string(found.Name(found.modules[i])),
                         found.ObjectPath(found.modules[i]), reason[i]});
  }
  return modules;
}

std::string RebuildText(const std::vector<Recompile>& modules, bool why, bool files) {
  std::string text;
  for (const Recompile& m : modules)
    text += (files ? m.file : m.name) + (why ? "\t" + m.reason : "") + "\n";
  return text;
}

}  // namespace quarvel::query
