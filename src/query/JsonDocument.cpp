#include "query/JsonDocument.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "model/Keys.h"
#include "objinfo/StaleImports.h"
#include "query/ImportChains.h"
#include "query/MissingModules.h"
#include "query/ModuleFacts.h"
#include "query/Rebuild.h"

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION is set by the build"
#endif

namespace quarvel::query {
namespace {

// The bytes that can stand between quotes as they are: printable ASCII
// but a quote and a backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte <= 0x7E; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

// True when text can stand between quotes as it is, as nearly every name
// and path can.
bool PlainText(std::string_view text) {
  for (const char c : text) {
    if (!kPlainBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// The document is written straight into one string, member by member, in
// a fixed order. A text that is not plain ASCII is escaped by the library:
// names come from object files and may hold any byte, and bytes that are
// no UTF-8 are written as U+FFFD, so the document stays valid JSON.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& text) : text_(text) {}

  // JSON as it is: punctuation and members' names with their colon.
  JsonWriter& Raw(std::string_view raw) {
    text_.append(raw.data(), raw.size());
    return *this;
  }
  JsonWriter& Text(std::string_view text) {
    if (PlainText(text)) {
      const std::size_t at = text_.size();
      text_.resize(at + text.size() + 2);
      text_[at] = '"';
      text.copy(text_.data() + at + 1, text.size());
      text_.back() = '"';
    } else {
      constexpr int kOneLine = -1;
      constexpr bool kEscapeNonAscii = false;
      text_ += nlohmann::json(text).dump(kOneLine, ' ', kEscapeNonAscii,
                                         nlohmann::json::error_handler_t::replace);
    }
    return *this;
  }
  // A key's twelve digits, which need no escape.
  JsonWriter& Key(const ModKey& key) {
    text_ += '"';
    AppendKeyHex(text_, key);
    text_ += '"';
    return *this;
  }
  // A text, or null when it is empty.
  JsonWriter& TextOrNull(std::string_view text) { return text.empty() ? Raw("null") : Text(text); }
  JsonWriter& Number(std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text_.append(digits, end);
    return *this;
  }
  JsonWriter& Bool(bool value) { return Raw(value ? "true" : "false"); }
  // [text,...]
  template <typename Texts>
  JsonWriter& TextArray(const Texts& texts) {
    Raw("[");
    for (const auto& text : texts) {
      if (&text != &*std::begin(texts)) Raw(",");
      Text(text);
    }
    return Raw("]");
  }
  // [{...},...], each object's members written by fill.
  template <typename Item, typename Fill>
  JsonWriter& ObjectArray(const std::vector<Item>& items, Fill fill) {
    Raw("[");
    for (const Item& item : items) {
      if (&item != items.data()) Raw(",");
      Raw("{");
      fill(*this, item);
      Raw("}");
    }
    return Raw("]");
  }

 private:
  std::string& text_;
};

// The problems of one kind, in the order the walk met them.
template <typename Kind>
std::vector<Kind> ProblemsOf(const FoundProgram& found) {
  std::vector<Kind> problems;
  for (const Problem& problem : found.problems) {
    if (const auto* kind = std::get_if<Kind>(&problem)) problems.push_back(*kind);
  }
  return problems;
}

// One module's object: its name, key, file, bodies, importer, the importer
// its chain from the program module comes through (reached, by module),
// sizes, retained size, dominator and imports, and "shadowed" after them
// only for a module that has such files.
void WriteModule(JsonWriter& out, const ProgramView& view, const ModuleCosts& costs,
                 const std::vector<std::uint32_t>& reached, const FoundModule& module) {
  const FoundProgram& found = view.Found();
  const std::size_t at = found.IndexOf(module);
  const bool dominated = at < costs.dominator.size() && costs.dominator[at] != kNoDominator;
  out.Raw(R"({"name":)").Text(found.Name(module));
  out.Raw(R"(,"key":)").Key(module.key);
  out.Raw(R"(,"file":)").Text(found.ObjectPath(module));
  out.Raw(R"(,"init":)").Bool(module.hasInit);
  out.Raw(R"(,"term":)").Bool(module.hasTerm);
  out.Raw(R"(,"enteredFrom":)").TextOrNull(found.Name(module.enteredFrom));
  out.Raw(R"(,"reachedFrom":)");
  out.TextOrNull(reached[at] != kNoImporter ? found.Name(found.modules[reached[at]])
                                            : std::string_view());
  out.Raw(R"(,"size":{"text":)").Number(costs.sizes[at].text);
  out.Raw(R"(,"data":)").Number(costs.sizes[at].data);
  out.Raw(R"(,"bss":)").Number(costs.sizes[at].bss).Raw("}");
  out.Raw(R"(,"retained":)").Number(costs.retained[at]);
  out.Raw(R"(,"dominator":)");
  out.TextOrNull(dominated ? found.Name(found.modules[costs.dominator[at]]) : std::string_view());
  out.Raw(R"(,"imports":[)");
  const std::span<const std::uint32_t> places =
      view.Graph().ImportPlaces(static_cast<std::uint32_t>(at));
  for (const std::uint32_t place : places) {
    const FoundImport& import = found.imports[place];
    if (place != places.front()) out.Raw(",");
    out.Raw(R"({"name":)").Text(found.Name(import));
    out.Raw(R"(,"expected":)").Key(import.expected);
    out.Raw(R"(,"matches":)").Bool(ImportMatches(found, import)).Raw("}");
  }
  out.Raw("]");
  const std::span<const ShadowedFile> files = found.ShadowedOf(module);
  if (!files.empty()) {
    out.Raw(R"(,"shadowed":[)");
    for (const ShadowedFile& file : files) {
      if (&file != files.data()) out.Raw(",");
      out.Text(found.ShadowedPath(module, file));
    }
    out.Raw("]");
  }
  out.Raw("}");
}

// Room for the document: the bytes of its modules' members as they are
// mostly written, and an eighth more, so that the text of a million modules
// is made in one buffer, not in a row of ever larger ones that for a
// moment stand side by side.
std::size_t JsonSizeHint(const FoundProgram& found) {
  constexpr std::size_t kModuleMembers = 185;  // names, key, flags, sizes, brackets
  constexpr std::size_t kImportMembers = 55;
  std::size_t bytes = 1024;
  for (const FoundModule& module : found.modules) {
    bytes += kModuleMembers + 2 * found.Name(module).size() +
             2 * found.Name(module.enteredFrom).size() + found.directories[module.directory].size();
  }
  for (const FoundImport& import : found.imports)
    bytes += kImportMembers + found.Name(import).size();
  return bytes + bytes / 8;
}

}  // namespace

// The document in one line, written as it goes: a tree of the library's
// values for the modules would cost more than the discovery itself.
std::string_view JsonGenerator() { return "quarvel-query " QUARVEL_VERSION; }

std::string JsonText(const ProgramView& view, const ModuleCosts& costs) {
  const FoundProgram& found = view.Found();
  std::string text;
  text.reserve(JsonSizeHint(found));
  JsonWriter out(text);
  out.Raw(R"({"format":)").Number(kJsonFormat);
  out.Raw(R"(,"generator":)").Text(JsonGenerator());
  out.Raw(R"(,"program":)").Text(found.program);
  out.Raw(R"(,"modules":[)");
  const std::vector<std::uint32_t> reached = FirstReachingImporters(view);
  for (const FoundModule& module : found.modules) {
    if (&module != found.modules.data()) out.Raw(",");
    WriteModule(out, view, costs, reached, module);
  }
  out.Raw("]");
  out.Raw(R"(,"missing":)")
      .ObjectArray(MissingModules(found), [](JsonWriter& entry, const MissingModule& m) {
        entry.Raw(R"("name":)").Text(m.name);
        entry.Raw(R"(,"importers":)").TextArray(m.importers);
      });
  out.Raw(R"(,"mismatches":)")
      .ObjectArray(Mismatches(view), [&found](JsonWriter& entry, const Mismatch& m) {
        entry.Raw(R"("module":)").Text(found.Name(m.import));
        entry.Raw(R"(,"key":)").Key(found.ModuleOf(m.import)->key);
        entry.Raw(R"(,"importer":)").Text(found.Name(found.modules[m.importer]));
        entry.Raw(R"(,"expected":)").Key(m.import.expected);
      });
  out.Raw(R"(,"cycles":)")
      .ObjectArray(ProblemsOf<ImportCycle>(found), [](JsonWriter& entry, const ImportCycle& c) {
        entry.Raw(R"("importer":)").Text(c.importer);
        entry.Raw(R"(,"module":)").Text(c.module);
      });
  out.Raw(R"(,"rebuild":)")
      .ObjectArray(ModulesToRecompile(view, false), [](JsonWriter& entry, const Recompile& r) {
        entry.Raw(R"("module":)").Text(r.name);
        entry.Raw(R"(,"file":)").Text(r.file);
        entry.Raw(R"(,"reason":)").Text(r.reason);
      });
  out.Raw(R"(,"directories":)").TextArray(found.directories);
  out.Raw("}\n");
  return text;
}

}  // namespace quarvel::query
