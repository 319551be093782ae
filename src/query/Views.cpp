#include "query/Views.h"

#include <deque>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "model/Keys.h"
#include "support/TextEscapes.h"

namespace quarvel::query {
namespace {

std::string Flags(const Module& module) {
  if (module.init && module.term) return "init,term";
  if (module.init) return "init";
  if (module.term) return "term";
  return "-";
}

// Positions of the modules by name.
std::unordered_map<std::string_view, std::size_t> ModuleIndex(const QueryModel& model) {
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < model.modules.size(); ++i) index.emplace(model.modules[i].name, i);
  return index;
}

// --- graph -------------------------------------------------------------------

std::string Quoted(std::string_view label) { return "\"" + std::string(label) + "\""; }

std::string NodeLabel(const Module& module) {
  std::string label = DotLabel(module.name) + "\\n" + KeyToHexStr(module.key);
  if (module.init || module.term) label += "\\n" + Flags(module);
  return Quoted(label);
}

// The modules within depth imports of the module at start, following
// imports down and importers up (not both in one path).
std::vector<bool> Neighbourhood(const QueryModel& model, std::size_t start, int depth) {
  const auto index = ModuleIndex(model);
  std::vector<std::vector<std::size_t>> down(model.modules.size()), up(model.modules.size());
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    for (const Import& import : model.modules[i].imports) {
      if (const auto found = index.find(import.name); found != index.end()) {
        down[i].push_back(found->second);
        up[found->second].push_back(i);
      }
    }
  }
  std::vector<bool> shown(model.modules.size(), false);
  shown[start] = true;
  for (const auto* edges : {&down, &up}) {
    std::vector<int> distance(model.modules.size(), -1);
    std::deque<std::size_t> queue{start};
    distance[start] = 0;
    while (!queue.empty()) {
      const std::size_t at = queue.front();
      queue.pop_front();
      if (distance[at] == depth) continue;
      for (const std::size_t next : (*edges)[at]) {
        if (distance[next] >= 0) continue;
        distance[next] = distance[at] + 1;
        shown[next] = true;
        queue.push_back(next);
      }
    }
  }
  return shown;
}

void AppendEdge(std::string& dot, const std::string& from, const std::string& to,
                const Import& import, const std::optional<ModKey>& key) {
  dot += "  " + from + " -> " + to;
  std::vector<std::string> attributes;
  if (!import.matches && key) {
    attributes.push_back("color=red");
    attributes.push_back("fontcolor=red");
    attributes.push_back("label=" + Quoted("expects " + KeyToHexStr(import.expected) + "\\nis " +
                                           KeyToHexStr(*key)));
  }
  if (import.closesCycle) attributes.push_back("style=dashed");
  if (!attributes.empty()) {
    dot += " [";
    for (std::size_t i = 0; i < attributes.size(); ++i) dot += (i ? ", " : "") + attributes[i];
    dot += "]";
  }
  dot += ";\n";
}

// --- rebuild -------------------------------------------------------------------

std::string StaleReason(const Import& import, const ModKey& now) {
  return "compiled against " + import.name + " " + KeyToHexStr(import.expected) +
         ", which is now " + KeyToHexStr(now);
}

}  // namespace

std::string OrderText(const QueryModel& model) {
  std::string text;
  for (const Module& module : model.modules)
    text += module.name + "\t" + module.file + "\t" + Flags(module) + "\n";
  return text;
}

std::string ObjectsText(const QueryModel& model) {
  std::string text;
  for (const Module& module : model.modules) text += module.file + "\n";
  return text;
}

std::string JsonText(const QueryModel& model) {
  using nlohmann::ordered_json;
  ordered_json modules = ordered_json::array();
  for (const Module& module : model.modules) {
    ordered_json imports = ordered_json::array();
    for (const Import& import : module.imports) {
      imports.push_back({{"name", import.name},
                         {"expected", KeyToHexStr(import.expected)},
                         {"matches", import.matches}});
    }
    modules.push_back({{"name", module.name},
                       {"key", KeyToHexStr(module.key)},
                       {"file", module.file},
                       {"init", module.init},
                       {"term", module.term},
                       {"imports", std::move(imports)}});
  }
  ordered_json missing = ordered_json::array();
  for (const MissingModule& m : model.missing)
    missing.push_back({{"name", m.name}, {"importers", m.importers}});
  ordered_json mismatches = ordered_json::array();
  for (const Mismatch& m : model.mismatches) {
    mismatches.push_back({{"module", m.module},
                          {"key", KeyToHexStr(m.key)},
                          {"importer", m.importer},
                          {"expected", KeyToHexStr(m.expected)}});
  }
  const ordered_json document = {{"format", 1},
                                 {"program", model.program},
                                 {"modules", std::move(modules)},
                                 {"missing", std::move(missing)},
                                 {"mismatches", std::move(mismatches)},
                                 {"cycles", model.cycles}};
  // Names come from object files and may hold any byte: bytes that are no
  // UTF-8 are written as U+FFFD, so the document stays valid JSON.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::optional<std::string> DotText(const QueryModel& model, std::string_view around, int depth) {
  const auto index = ModuleIndex(model);
  std::vector<bool> shown(model.modules.size(), true);
  std::unordered_set<std::string_view> shownMissing;
  if (!around.empty()) {
    const auto start = index.find(around);
    if (start == index.end()) return std::nullopt;
    shown = Neighbourhood(model, start->second, depth);
  }
  std::string dot = "digraph " + Quoted(DotLabel(model.program)) + " {\n";
  dot += "  node [shape=box];\n";
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    if (shown[i])
      dot += "  m" + std::to_string(i) + " [label=" + NodeLabel(model.modules[i]) + "];\n";
  }
  std::unordered_map<std::string_view, std::size_t> missingIndex;
  for (std::size_t i = 0; i < model.missing.size(); ++i)
    missingIndex.emplace(model.missing[i].name, i);
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    if (!shown[i]) continue;
    for (const Import& import : model.modules[i].imports) {
      const std::string from = "m" + std::to_string(i);
      if (const auto to = index.find(import.name); to != index.end()) {
        if (shown[to->second])
          AppendEdge(dot, from, "m" + std::to_string(to->second), import,
                     model.modules[to->second].key);
      } else if (const auto gone = missingIndex.find(import.name); gone != missingIndex.end()) {
        const std::string node = "x" + std::to_string(gone->second);
        if (shownMissing.insert(import.name).second) {
          dot += "  " + node + " [label=" + Quoted(DotLabel(import.name) + "\\n(missing)") +
                 ", style=dashed, color=grey, fontcolor=grey];\n";
        }
        AppendEdge(dot, from, node, import, std::nullopt);
      }
    }
  }
  dot += "}\n";
  return dot;
}

std::vector<Recompile> ModulesToRecompile(const QueryModel& model, bool all) {
  const auto index = ModuleIndex(model);
  std::vector<std::string> reason(model.modules.size());
  std::deque<std::size_t> added;
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    for (const Import& import : model.modules[i].imports) {
      const auto found = index.find(import.name);
      if (import.matches || found == index.end()) continue;
      if (!reason[i].empty()) reason[i] += "; ";
      reason[i] += StaleReason(import, model.modules[found->second].key);
    }
    if (!reason[i].empty()) added.push_back(i);
  }
  if (all) {
    std::vector<std::vector<std::size_t>> importers(model.modules.size());
    for (std::size_t i = 0; i < model.modules.size(); ++i) {
      for (const Import& import : model.modules[i].imports) {
        if (const auto found = index.find(import.name); found != index.end())
          importers[found->second].push_back(i);
      }
    }
    while (!added.empty()) {
      const std::size_t at = added.front();
      added.pop_front();
      for (const std::size_t importer : importers[at]) {
        if (!reason[importer].empty()) continue;
        reason[importer] = "imports " + model.modules[at].name + ", which is recompiled";
        added.push_back(importer);
      }
    }
  }
  std::vector<Recompile> modules;
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    if (!reason[i].empty()) modules.push_back({model.modules[i].name, reason[i]});
  }
  return modules;
}

std::string RebuildText(const std::vector<Recompile>& modules, bool why) {
  std::string text;
  for (const Recompile& m : modules) text += m.name + (why ? "\t" + m.reason : "") + "\n";
  return text;
}

}  // namespace quarvel::query
