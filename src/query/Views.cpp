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

// The import edges between catalogued modules, by position: what each
// module imports and what imports it.
struct ImportEdges {
  std::vector<std::vector<std::size_t>> imports;
  std::vector<std::vector<std::size_t>> importers;
};

ImportEdges EdgesOf(const QueryModel& model) {
  const auto index = ModuleIndex(model);
  ImportEdges edges{std::vector<std::vector<std::size_t>>(model.modules.size()),
                    std::vector<std::vector<std::size_t>>(model.modules.size())};
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    for (const Import& import : model.modules[i].imports) {
      if (const auto found = index.find(import.name); found != index.end()) {
        edges.imports[i].push_back(found->second);
        edges.importers[found->second].push_back(i);
      }
    }
  }
  return edges;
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
  const ImportEdges graph = EdgesOf(model);
  std::vector<bool> shown(model.modules.size(), false);
  shown[start] = true;
  for (const auto* edges : {&graph.imports, &graph.importers}) {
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

namespace {

using nlohmann::ordered_json;

// Names come from object files and may hold any byte: bytes that are no
// UTF-8 are written as U+FFFD, so the document stays valid JSON.
void AppendJson(std::string& text, const ordered_json& value) {
  constexpr int kOneLine = -1;
  constexpr bool kEscapeNonAscii = false;
  text += value.dump(kOneLine, ' ', kEscapeNonAscii, ordered_json::error_handler_t::replace);
}

ordered_json ObjectOf(std::size_t members) {
  ordered_json object = ordered_json::object();
  object.get_ref<ordered_json::object_t&>().reserve(members);
  return object;
}

// An array of one object for each item, its members filled by fill.
template <typename Item, typename Fill>
ordered_json ArrayOf(const std::vector<Item>& items, Fill fill) {
  ordered_json array = ordered_json::array();
  array.get_ref<ordered_json::array_t&>().reserve(items.size());
  for (const Item& item : items) {
    ordered_json entry = ordered_json::object();
    fill(entry, item);
    array.push_back(std::move(entry));
  }
  return array;
}

// The modules are written one by one through one tree that is kept and
// filled again for each: its strings keep their buffers, so that the bulk
// of the document costs no allocation per value. Its members stand in a
// fixed order, so they are reached by position.
class ModuleWriter {
 public:
  ModuleWriter() : module_(ObjectOf(7)), import_(ObjectOf(3)) {
    for (const char* name : {"name", "key", "file"}) module_.emplace(name, std::string());
    for (const char* name : {"init", "term"}) module_.emplace(name, false);
    module_.emplace("enteredFrom", nullptr);
    module_.emplace("imports", ordered_json::array());
    import_.emplace("name", std::string());
    import_.emplace("expected", std::string());
    import_.emplace("matches", false);
  }

  void Append(std::string& text, const Module& module) {
    auto& members = module_.get_ref<ordered_json::object_t&>();
    Text(Member(members, 0)) = module.name;
    Text(Member(members, 1)) = KeyToHexStr(module.key);
    Text(Member(members, 2)) = module.file;
    Member(members, 3).get_ref<bool&>() = module.init;
    Member(members, 4).get_ref<bool&>() = module.term;
    SetTextOrNull(Member(members, 5), module.enteredFrom);
    auto& imports = Member(members, 6).get_ref<ordered_json::array_t&>();
    imports.resize(module.imports.size(), import_);
    for (std::size_t i = 0; i < module.imports.size(); ++i) {
      const Import& import = module.imports[i];
      auto& fields = imports[i].get_ref<ordered_json::object_t&>();
      Text(Member(fields, 0)) = import.name;
      Text(Member(fields, 1)) = KeyToHexStr(import.expected);
      Member(fields, 2).get_ref<bool&>() = import.matches;
    }
    AppendJson(text, module_);
  }

 private:
  static std::string& Text(ordered_json& value) { return value.get_ref<std::string&>(); }
  // An empty text is written as null; a text keeps its buffer.
  static void SetTextOrNull(ordered_json& value, const std::string& text) {
    if (text.empty()) {
      value = nullptr;
    } else if (value.is_string()) {
      Text(value) = text;
    } else {
      value = text;
    }
  }
  static ordered_json& Member(ordered_json::object_t& members, std::size_t at) {
    return (members.begin() + static_cast<std::ptrdiff_t>(at))->second;
  }

  ordered_json module_;
  ordered_json import_;
};

}  // namespace

// The document in one line. The library writes every value; the modules,
// the bulk of it, are written one by one into the "modules" array rather
// than held in one tree, which would cost more than the discovery itself.
std::string JsonText(const QueryModel& model) {
  ordered_json head = ObjectOf(2);
  head.emplace("format", 2);
  head.emplace("program", model.program);
  ordered_json missing = ArrayOf(model.missing, [](ordered_json& entry, const MissingModule& m) {
    entry.emplace("name", m.name);
    entry.emplace("importers", m.importers);
  });
  ordered_json mismatches = ArrayOf(model.mismatches, [](ordered_json& entry, const Mismatch& m) {
    entry.emplace("module", m.module);
    entry.emplace("key", KeyToHexStr(m.key));
    entry.emplace("importer", m.importer);
    entry.emplace("expected", KeyToHexStr(m.expected));
  });
  ordered_json cycles = ArrayOf(model.cycles, [](ordered_json& entry, const Cycle& c) {
    entry.emplace("importer", c.importer);
    entry.emplace("module", c.module);
  });
  ordered_json tail = ObjectOf(3);
  tail.emplace("missing", std::move(missing));
  tail.emplace("mismatches", std::move(mismatches));
  tail.emplace("cycles", std::move(cycles));

  std::string text;
  AppendJson(text, head);
  text.pop_back();  // the head's closing brace: the members go on
  text += ",";
  AppendJson(text, "modules");
  text += ":[";
  ModuleWriter writer;
  for (std::size_t i = 0; i < model.modules.size(); ++i) {
    if (i > 0) text += ',';
    writer.Append(text, model.modules[i]);
  }
  text += "],";
  std::string rest;
  AppendJson(rest, tail);
  text.append(rest, 1);  // the tail's members and its closing brace
  text += '\n';
  return text;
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
    const ImportEdges graph = EdgesOf(model);
    while (!added.empty()) {
      const std::size_t at = added.front();
      added.pop_front();
      for (const std::size_t importer : graph.importers[at]) {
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
