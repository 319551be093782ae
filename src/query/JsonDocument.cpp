#include "query/JsonDocument.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "model/Keys.h"
#include "query/MissingModules.h"
#include "query/ModuleFacts.h"

namespace quarvel::query {
namespace {

std::string Text(std::string_view name) { return std::string(name); }

}  // namespace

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
      if (found.ModuleOf(import) != nullptr && !ImportMatches(found, import))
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
      Member(fields, 2).get_ref<bool&>() = ImportMatches(found, from[i]);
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

}  // namespace quarvel::query
