#include "query/Rebuild.h"

#include <algorithm>
#include <cstdint>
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
  // The modules recompiled at one distance from a stale import, in
  // initialisation order: each importer that the next distance adds is
  // named after the first of them that it imports, so after its nearest
  // recompiled import, the first in initialisation order among equals.
  std::vector<std::uint32_t> level;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    for (const FoundImport& import : found.ImportsOf(found.modules[i])) {
      const FoundModule* imported = found.ModuleOf(import);
      if (imported == nullptr || KeyMatch(import.expected, imported->key)) continue;
      if (!reason[i].empty()) reason[i] += "; ";
      reason[i] += StaleReason(found, import, imported->key);
    }
    if (!reason[i].empty()) level.push_back(static_cast<std::uint32_t>(i));
  }
  while (all && !level.empty()) {
    std::vector<std::uint32_t> next;
    for (const std::uint32_t at : level) {
      for (const std::uint32_t importer : graph.Importers(at)) {
        if (!reason[importer].empty()) continue;
        reason[importer] =
            "imports " + std::string(found.Name(found.modules[at])) + ", which is recompiled";
        next.push_back(importer);
      }
    }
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
