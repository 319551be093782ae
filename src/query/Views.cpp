#include "query/Views.h"

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "model/Keys.h"
#include "support/TextEscapes.h"

namespace quarvel::query {
namespace {

std::string Flags(const FoundModule& module) {
  if (module.hasInit && module.hasTerm) return "init,term";
  if (module.hasInit) return "init";
  if (module.hasTerm) return "term";
  return "-";
}

// The module an import names, when it was found.
std::optional<std::size_t> ImportedIndex(const FoundProgram& found, const FoundImport& import) {
  const FoundModule* module = found.ModuleOf(import);
  if (module == nullptr) return std::nullopt;
  return found.IndexOf(*module);
}

// The import's expected key is the imported module's own.
bool Matches(const FoundProgram& found, const FoundImport& import) {
  const FoundModule* module = found.ModuleOf(import);
  return module != nullptr && KeyMatch(import.expected, module->key);
}

std::string Text(std::string_view name) { return std::string(name); }

// --- graph -------------------------------------------------------------------

std::string Quoted(std::string_view label) { return "\"" + std::string(label) + "\""; }

// A module's label: its name, key and bodies, and for a hub how many of the
// modules shown import it.
std::string NodeLabel(const FoundProgram& found, const FoundModule& module, std::size_t importers) {
  std::string label = DotLabel(found.Name(module)) + "\\n" + KeyToHexStr(module.key);
  if (module.hasInit || module.hasTerm) label += "\\n" + Flags(module);
  if (importers != 0) label += "\\nimported by " + std::to_string(importers) + " modules";
  return Quoted(label);
}

// An import drawn as nothing but an edge: its key matches and it closes no
// cycle.
bool IsPlain(const FoundProgram& found, const FoundImport& import) {
  return Matches(found, import) && !import.closesCycle;
}

// For each module shown, the number of shown modules that import it when
// that makes it a hub (more than half of the modules shown, and at least
// kHubImporters), whose plain imports are not drawn one by one; 0 for any
// other module.
std::vector<std::size_t> HubImporters(const ImportGraph& graph, const std::vector<bool>& shown) {
  std::vector<std::size_t> importers(graph.ModuleCount(), 0);
  std::size_t shownCount = 0;
  for (std::uint32_t i = 0; i < graph.ModuleCount(); ++i) {
    if (!shown[i]) continue;
    ++shownCount;
    for (const std::uint32_t to : graph.Imports(i)) {
      if (shown[to]) ++importers[to];
    }
  }
  for (std::size_t& count : importers) {
    if (count < kHubImporters || 2 * count <= shownCount) count = 0;
  }
  return importers;
}

// The modules within depth imports of the module at start, following
// imports down and importers up (not both in one path).
std::vector<bool> Neighbourhood(const ImportGraph& graph, std::uint32_t start, int depth) {
  std::vector<bool> shown(graph.ModuleCount(), false);
  shown[start] = true;
  for (const bool down : {true, false}) {
    std::vector<int> distance(graph.ModuleCount(), -1);
    std::deque<std::uint32_t> queue{start};
    distance[start] = 0;
    while (!queue.empty()) {
      const std::uint32_t at = queue.front();
      queue.pop_front();
      if (distance[at] == depth) continue;
      for (const std::uint32_t next : down ? graph.Imports(at) : graph.Importers(at)) {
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
                const FoundImport& import, const std::optional<ModKey>& key) {
  dot += "  " + from + " -> " + to;
  std::vector<std::string> attributes;
  if (key && !KeyMatch(import.expected, *key)) {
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

std::string StaleReason(const FoundProgram& found, const FoundImport& import, const ModKey& now) {
  return "compiled against " + Text(found.Name(import)) + " " + KeyToHexStr(import.expected) +
         ", which is now " + KeyToHexStr(now);
}

}  // namespace

std::vector<MissingModule> MissingModules(const FoundProgram& found) {
  std::vector<MissingModule> missing;
  std::unordered_map<std::string_view, std::size_t> index;
  for (const Problem& problem : found.problems) {
    const auto* gone = std::get_if<MissingObject>(&problem);
    if (gone == nullptr) continue;
    const auto [at, added] = index.emplace(gone->module, missing.size());
    if (added) missing.push_back({gone->module, {}});
    if (!gone->importer.empty()) missing[at->second].importers.push_back(gone->importer);
  }
  return missing;
}

std::string OrderText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) {
    text +=
        Text(found.Name(module)) + "\t" + found.ObjectPath(module) + "\t" + Flags(module) + "\n";
  }
  return text;
}

std::string ObjectsText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) text += found.ObjectPath(module) + "\n";
  return text;
}

namespace {

std::string SizeLine(std::string_view name, const SectionSizes& size, std::uint64_t retained) {
  std::string line(name);
  for (const std::uint64_t figure : {size.text, size.data, size.bss, retained})
    line += "\t" + std::to_string(figure);
  return line + "\n";
}

}  // namespace

std::string SizeText(const FoundProgram& found, const ModuleCosts& costs) {
  std::vector<std::size_t> order(found.modules.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return costs.retained[a] > costs.retained[b];
  });
  std::string text;
  SectionSizes total;
  for (const std::size_t at : order) {
    const SectionSizes& size = costs.sizes[at];
    text += SizeLine(found.Name(found.modules[at]), size, costs.retained[at]);
    total.text += size.text;
    total.data += size.data;
    total.bss += size.bss;
  }
  return text + SizeLine("(total)", total, total.Total());
}

std::string ShadowedText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) {
    const std::span<const ShadowedFile> files = found.ShadowedOf(module);
    if (files.empty()) continue;
    text += Text(found.Name(module)) + "\t" + found.ObjectPath(module);
    for (const ShadowedFile& file : files) text += "\t" + found.ShadowedPath(module, file);
    text += "\n";
  }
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

// The problems of one kind, in the order the walk met them.
template <typename Kind>
std::vector<Kind> ProblemsOf(const FoundProgram& found) {
  std::vector<Kind> problems;
  for (const Problem& problem : found.problems) {
    if (const auto* kind = std::get_if<Kind>(&problem)) problems.push_back(*kind);
  }
  return problems;
}

// An import whose expected key is not the found module's own, with its
// importer.
struct Mismatch {
  NameId importer;
  FoundImport import;
};

// The mismatching imports in module order, then in each module's import
// order.
std::vector<Mismatch> Mismatches(const FoundProgram& found) {
  std::vector<Mismatch> mismatches;
  for (const FoundModule& module : found.modules) {
    for (const FoundImport& import : found.ImportsOf(module)) {
      if (found.ModuleOf(import) != nullptr && !Matches(found, import))
        mismatches.push_back({module.name, import});
    }
  }
  return mismatches;
}

// The modules are written one by one through one tree that is kept and
// filled again for each: its strings keep their buffers, so that the bulk
// of the document costs no allocation per value. Its members stand in a
// fixed order, so they are reached by position.
class ModuleWriter {
 public:
  ModuleWriter() : module_(ObjectOf(10)), import_(ObjectOf(3)) {
    for (const char* name : {"name", "key", "file"}) module_.emplace(name, std::string());
    for (const char* name : {"init", "term"}) module_.emplace(name, false);
    module_.emplace("enteredFrom", nullptr);
    ordered_json size = ObjectOf(3);
    for (const char* name : {"text", "data", "bss"}) size.emplace(name, std::uint64_t{0});
    module_.emplace("size", std::move(size));
    module_.emplace("retained", std::uint64_t{0});
    module_.emplace("dominator", nullptr);
    module_.emplace("imports", ordered_json::array());
    import_.emplace("name", std::string());
    import_.emplace("expected", std::string());
    import_.emplace("matches", false);
  }

  void Append(std::string& text, const FoundProgram& found, const ModuleCosts& costs,
              const FoundModule& module) {
    auto& members = module_.get_ref<ordered_json::object_t&>();
    Text(Member(members, 0)) = found.Name(module);
    Text(Member(members, 1)) = KeyToHexStr(module.key);
    Text(Member(members, 2)) = found.ObjectPath(module);
    Member(members, 3).get_ref<bool&>() = module.hasInit;
    Member(members, 4).get_ref<bool&>() = module.hasTerm;
    SetTextOrNull(Member(members, 5), found.Name(module.enteredFrom));
    const std::size_t at = found.IndexOf(module);
    auto& size = Member(members, 6).get_ref<ordered_json::object_t&>();
    Number(Member(size, 0)) = costs.sizes[at].text;
    Number(Member(size, 1)) = costs.sizes[at].data;
    Number(Member(size, 2)) = costs.sizes[at].bss;
    Number(Member(members, 7)) = costs.retained[at];
    const bool dominated = at < costs.dominator.size() && costs.dominator[at] != kNoDominator;
    SetTextOrNull(Member(members, 8),
                  dominated ? found.Name(found.modules[costs.dominator[at]]) : std::string_view());
    const std::span<const FoundImport> from = found.ImportsOf(module);
    auto& imports = Member(members, 9).get_ref<ordered_json::array_t&>();
    imports.resize(from.size(), import_);
    for (std::size_t i = 0; i < from.size(); ++i) {
      auto& fields = imports[i].get_ref<ordered_json::object_t&>();
      Text(Member(fields, 0)) = found.Name(from[i]);
      Text(Member(fields, 1)) = KeyToHexStr(from[i].expected);
      Member(fields, 2).get_ref<bool&>() = Matches(found, from[i]);
    }
    AppendJson(text, module_);
    AppendShadowed(text, found, module);
  }

 private:
  // "shadowed" after the other members, only for a module that has such
  // files.
  void AppendShadowed(std::string& text, const FoundProgram& found, const FoundModule& module) {
    const std::span<const ShadowedFile> files = found.ShadowedOf(module);
    if (files.empty()) return;
    auto& paths = shadowed_.get_ref<ordered_json::array_t&>();
    paths.clear();
    for (const ShadowedFile& file : files) paths.emplace_back(found.ShadowedPath(module, file));
    text.pop_back();  // the module's closing brace
    text += ",\"shadowed\":";
    AppendJson(text, shadowed_);
    text += '}';
  }

  static std::string& Text(ordered_json& value) { return value.get_ref<std::string&>(); }
  static ordered_json::number_unsigned_t& Number(ordered_json& value) {
    return value.get_ref<ordered_json::number_unsigned_t&>();
  }
  // An empty text is written as null; a text keeps its buffer.
  static void SetTextOrNull(ordered_json& value, std::string_view text) {
    if (text.empty()) {
      value = nullptr;
    } else if (value.is_string()) {
      Text(value) = text;
    } else {
      value = std::string(text);
    }
  }
  static ordered_json& Member(ordered_json::object_t& members, std::size_t at) {
    return (members.begin() + static_cast<std::ptrdiff_t>(at))->second;
  }

  ordered_json module_;
  ordered_json import_;
  ordered_json shadowed_ = ordered_json::array();
};

// Room for the document: the bytes of its modules' members as they are
// mostly written, and an eighth more, so that the text of a million modules
// is made in one buffer, not in a row of ever larger ones that for a
// moment stand side by side.
std::size_t JsonSizeHint(const FoundProgram& found) {
  constexpr std::size_t kModuleMembers = 170;  // names, key, flags, sizes, brackets
  constexpr std::size_t kImportMembers = 55;
  std::size_t bytes = 1024;
  for (const FoundModule& module : found.modules) {
    bytes += kModuleMembers + 2 * found.Name(module).size() +
             found.Name(module.enteredFrom).size() + found.directories[module.directory].size();
  }
  for (const FoundImport& import : found.imports)
    bytes += kImportMembers + found.Name(import).size();
  return bytes + bytes / 8;
}

}  // namespace

// The document in one line. The library writes every value; the modules,
// the bulk of it, are written one by one into the "modules" array rather
// than held in one tree, which would cost more than the discovery itself.
std::string JsonText(const FoundProgram& found, const ModuleCosts& costs) {
  ordered_json head = ObjectOf(2);
  head.emplace("format", 4);
  head.emplace("program", found.program);
  ordered_json missing =
      ArrayOf(MissingModules(found), [](ordered_json& entry, const MissingModule& m) {
        entry.emplace("name", m.name);
        entry.emplace("importers", m.importers);
      });
  ordered_json mismatches =
      ArrayOf(Mismatches(found), [&found](ordered_json& entry, const Mismatch& m) {
        entry.emplace("module", Text(found.Name(m.import)));
        entry.emplace("key", KeyToHexStr(found.ModuleOf(m.import)->key));
        entry.emplace("importer", Text(found.Name(m.importer)));
        entry.emplace("expected", KeyToHexStr(m.import.expected));
      });
  ordered_json cycles =
      ArrayOf(ProblemsOf<ImportCycle>(found), [](ordered_json& entry, const ImportCycle& c) {
        entry.emplace("importer", c.importer);
        entry.emplace("module", c.module);
      });
  ordered_json tail = ObjectOf(3);
  tail.emplace("missing", std::move(missing));
  tail.emplace("mismatches", std::move(mismatches));
  tail.emplace("cycles", std::move(cycles));

  std::string text;
  text.reserve(JsonSizeHint(found));
  AppendJson(text, head);
  text.pop_back();  // the head's closing brace: the members go on
  text += ",";
  AppendJson(text, "modules");
  text += ":[";
  ModuleWriter writer;
  for (const FoundModule& module : found.modules) {
    if (&module != found.modules.data()) text += ',';
    writer.Append(text, found, costs, module);
  }
  text += "],";
  std::string rest;
  AppendJson(rest, tail);
  text.append(rest, 1);  // the tail's members and its closing brace
  text += '\n';
  return text;
}

std::optional<DotGraph> DotText(const FoundProgram& found, const ImportGraph& graph,
                                const GraphRequest& request) {
  std::vector<bool> shown(found.modules.size(), true);
  std::unordered_set<std::string_view> shownMissing;
  std::size_t centre = found.modules.size();
  if (!request.around.empty()) {
    const auto start =
        std::find_if(found.modules.begin(), found.modules.end(),
                     [&](const FoundModule& m) { return found.Name(m) == request.around; });
    if (start == found.modules.end()) return std::nullopt;
    centre = found.IndexOf(*start);
    shown = Neighbourhood(graph, static_cast<std::uint32_t>(centre), request.depth);
  }
  const std::vector<std::size_t> hubs = request.allEdges
                                            ? std::vector<std::size_t>(found.modules.size(), 0)
                                            : HubImporters(graph, shown);
  DotGraph drawn;
  std::string dot;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!shown[i]) continue;
    ++drawn.nodes;
    dot += "  m" + std::to_string(i) + " [label=" + NodeLabel(found, found.modules[i], hubs[i]);
    dot += i == centre ? ", peripheries=2, style=bold];\n" : "];\n";
  }
  const std::vector<MissingModule> missing = MissingModules(found);
  std::unordered_map<std::string_view, std::size_t> missingIndex;
  for (std::size_t i = 0; i < missing.size(); ++i) missingIndex.emplace(missing[i].name, i);
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!shown[i]) continue;
    for (const FoundImport& import : found.ImportsOf(found.modules[i])) {
      const std::string from = "m" + std::to_string(i);
      const std::string_view name = found.Name(import);
      if (const auto to = ImportedIndex(found, import)) {
        if (!shown[*to] || (hubs[*to] != 0 && IsPlain(found, import))) continue;
        AppendEdge(dot, from, "m" + std::to_string(*to), import, found.modules[*to].key);
        ++drawn.edges;
      } else if (const auto gone = missingIndex.find(name); gone != missingIndex.end()) {
        const std::string node = "x" + std::to_string(gone->second);
        if (shownMissing.insert(name).second) {
          dot += "  " + node + " [label=" + Quoted(DotLabel(name) + "\\n(missing)") +
                 ", style=dashed, color=grey, fontcolor=grey];\n";
          ++drawn.nodes;
        }
        AppendEdge(dot, from, node, import, std::nullopt);
        ++drawn.edges;
      }
    }
  }
  drawn.text = "digraph " + Quoted(DotLabel(found.program)) + " {\n";
  // A large graph: fewer rounds of dot's crossing reduction and of its
  // network simplex for the x coordinates, which take dot minutes at full
  // strength on a thousand modules (the layout stays readable).
  if (drawn.nodes + drawn.edges > kQuickLayout)
    drawn.text += "  graph [nslimit=0.2, mclimit=0.3];\n";
  drawn.text += "  node [shape=box];\n";
  drawn.text += dot;
  drawn.text += "}\n";
  return drawn;
}

std::vector<Recompile> ModulesToRecompile(const FoundProgram& found, const ImportGraph& graph,
                                          bool all) {
  std::vector<std::string> reason(found.modules.size());
  std::deque<std::size_t> added;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    for (const FoundImport& import : found.ImportsOf(found.modules[i])) {
      const FoundModule* imported = found.ModuleOf(import);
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
        if (!reason[importer].empty()) continue;
        reason[importer] =
            "imports " + Text(found.Name(found.modules[at])) + ", which is recompiled";
        added.push_back(importer);
      }
    }
  }
  std::vector<Recompile> modules;
  for (std::size_t i = 0; i < found.modules.size(); ++i) {
    if (!reason[i].empty()) modules.push_back({Text(found.Name(found.modules[i])), reason[i]});
  }
  return modules;
}

std::string RebuildText(const std::vector<Recompile>& modules, bool why) {
  std::string text;
  for (const Recompile& m : modules) text += m.name + (why ? "\t" + m.reason : "") + "\n";
  return text;
}

}  // namespace quarvel::query
