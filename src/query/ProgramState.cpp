/*
 * Builds the program state that the diff compares, from a discovered program (StateOf) or from a
 * JSON document (ReadProgramDocument). Reading is driven by the parser's events: DocumentReader
 * keeps a stack of the open objects and arrays, Enter finds each value's role from the innermost
 * one and kMembers, and the event then writes into the entry added last. The first value of a
 * wrong kind stops the parse. Checks that need the whole document, such as the format, lacking
 * members and repeated names, come after it.
 */
#include "query/ProgramState.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <unordered_map>

#include "model/Keys.h"
#include "objinfo/StaleImports.h"
#include "query/ModuleFacts.h"

namespace quarvel::query {

// Takes from the program what the reader takes from a document, with keys as hex text, so that the
// two kinds of state can be compared. The costs are looked up by a module's place, so they must
// hold an entry for each found module. Format and hasSizes keep the values a new ProgramState
// starts with.
ProgramState StateOf(const ProgramView& view, const ModuleCosts& costs) {
  const FoundProgram& found = view.Found();
  ProgramState state;
  state.program = found.program;
  state.modules.reserve(found.modules.size());
  for (const FoundModule& module : found.modules) {
    const std::size_t at = found.IndexOf(module);
    ModuleState& m = state.modules.emplace_back();
    m.name = found.Name(module);
    m.key = KeyToHexStr(module.key);
    m.file = found.ObjectPath(module);
    m.sizes = costs.sizes[at];
    m.retained = costs.retained[at];
    for (const ShadowedFile& file : found.ShadowedOf(module))
      m.shadowed.push_back(found.ShadowedPath(module, file));
  }
  // ModuleOf is followed without a test for null, so this relies on Mismatches listing only
  // imports whose module was found.
  for (const Mismatch& m : Mismatches(view)) {
    state.mismatches.push_back(
        {std::string(found.Name(m.import)), KeyToHexStr(found.ModuleOf(m.import)->key),
         std::string(found.Name(found.modules[m.importer])), KeyToHexStr(m.import.expected)});
  }
  // Only cycles are taken from the problems here; the missing modules come from MissingModules,
  // which also gathers their importers.
  for (const Problem& problem : found.problems) {
    if (const auto* cycle = std::get_if<ImportCycle>(&problem))
      state.cycles.push_back({cycle->importer, cycle->module});
  }
  state.missing = MissingModules(found);
  return state;
}

// Looks no further than the first byte after JSON's white space; whether the rest is a document is
// for ReadProgramDocument to find out. Empty or blank text is none.
bool LooksLikeDocument(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

namespace {

using Json = nlohmann::json;

// What a value of the document is to the reader, by where it stands.
enum class Role {
  // The outermost object, the one value that Enter gives a role without looking in kMembers.
  Root,
  Format,
  Program,
  Modules,
  Module,
  ModuleName,
  ModuleKey,
  ModuleFile,
  Size,
  SizeText,
  SizeData,
  SizeBss,
  Retained,
  Shadowed,
  ShadowedFile,
  MissingList,
  MissingEntry,
  MissingName,
  Importers,
  Importer,
  Mismatches,
  MismatchEntry,
  MismatchModule,
  MismatchKey,
  MismatchImporter,
  MismatchExpected,
  Cycles,
  CycleEntry,
  // Never found through the table: start_array gives it to a cycle entry that turns out to be an
  // array.
  CycleChain,
  CycleImporter,
  CycleModule,
  CycleLink,
  Other,  // a member this reader does not use, and all within it
};

// Any has two uses. In kMembers it accepts an object or an array; coming from an event it is a
// null, a boolean, a negative or fractional number, which fits no entry of the table.
enum class Kind { Object, Array, Text, Number, Any };

// One row of the reader's grammar: under parent, the value at key has this role and must be of
// this kind.
struct Member {
  Role parent;
  std::string_view key;  // empty for an element of an array
  Role role;
  Kind kind;
};

// Where each value the reader uses stands, and what it must be.
constexpr Member kMembers[] = {
    {Role::Root, "format", Role::Format, Kind::Number},
    {Role::Root, "program", Role::Program, Kind::Text},
    {Role::Root, "modules", Role::Modules, Kind::Array},
    {Role::Root, "missing", Role::MissingList, Kind::Array},
    {Role::Root, "mismatches", Role::Mismatches, Kind::Array},
    {Role::Root, "cycles", Role::Cycles, Kind::Array},
    {Role::Modules, "", Role::Module, Kind::Object},
    {Role::Module, "name", Role::ModuleName, Kind::Text},
    {Role::Module, "key", Role::ModuleKey, Kind::Text},
    {Role::Module, "file", Role::ModuleFile, Kind::Text},
    {Role::Module, "size", Role::Size, Kind::Object},
    {Role::Module, "retained", Role::Retained, Kind::Number},
    {Role::Module, "shadowed", Role::Shadowed, Kind::Array},
    {Role::Size, "text", Role::SizeText, Kind::Number},
    {Role::Size, "data", Role::SizeData, Kind::Number},
    {Role::Size, "bss", Role::SizeBss, Kind::Number},
    {Role::Shadowed, "", Role::ShadowedFile, Kind::Text},
    {Role::MissingList, "", Role::MissingEntry, Kind::Object},
    {Role::MissingEntry, "name", Role::MissingName, Kind::Text},
    {Role::MissingEntry, "importers", Role::Importers, Kind::Array},
    {Role::Importers, "", Role::Importer, Kind::Text},
    {Role::Mismatches, "", Role::MismatchEntry, Kind::Object},
    {Role::MismatchEntry, "module", Role::MismatchModule, Kind::Text},
    {Role::MismatchEntry, "key", Role::MismatchKey, Kind::Text},
    {Role::MismatchEntry, "importer", Role::MismatchImporter, Kind::Text},
    {Role::MismatchEntry, "expected", Role::MismatchExpected, Kind::Text},
    // Format 1 gave a cycle as its chain, from the importer to the module.
    {Role::Cycles, "", Role::CycleEntry, Kind::Any},
    {Role::CycleEntry, "importer", Role::CycleImporter, Kind::Text},
    {Role::CycleEntry, "module", Role::CycleModule, Kind::Text},
    {Role::CycleChain, "", Role::CycleLink, Kind::Text},
};

// The words end the fault's sentence: "member modules[3].retained is not a whole number of 0 or
// more".
constexpr std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Object:
      return "an object";
    case Kind::Array:
      return "an array";
    case Kind::Text:
      return "a string";
    case Kind::Number:
      return "a whole number of 0 or more";
    case Kind::Any:
      break;
  }
  return "an object or an array";
}

// The members a module must have: its name and key always, its sizes from
// format 3 on.
enum ModuleMember : unsigned { kHasName = 1, kHasKey = 2, kHasSize = 4, kHasRetained = 8 };

// Reads the document event by event into the state, keeping only the
// members diff compares: a tree of the whole document would take many
// times the memory of the program's state.
class DocumentReader final : public nlohmann::json_sax<Json> {
 public:
  // The state is filled in place and must outlive the reader. After a failed read it is left half
  // filled.
  explicit DocumentReader(ProgramState& state) : state_(state) {}

  // The first fault met, if any.
  const std::optional<std::string>& fault() const { return fault_; }
  bool sawFormat() const { return sawFormat_; }
  // The module without its name, key or sizes, when one lacks them.
  std::optional<std::size_t> incompleteModule(bool needsSizes) const {
    // With sizes the mask is 1 + 2 + 4 + 8 = 15: a module with name, key and size but no retained
    // has 7 and is reported. Without sizes 3 is enough. A missing file is not checked.
    const unsigned needed = kHasName | kHasKey | (needsSizes ? kHasSize | kHasRetained : 0u);
    for (std::size_t at = 0; at < members_.size(); ++at) {
      if ((members_[at] & needed) != needed) return at;
    }
    return std::nullopt;
  }

  // A null is a fault only where the reader wants something; in a member it does not use, such as
  // "enteredFrom", it passes.
  bool null() override { return Scalar(Kind::Any); }
  bool boolean(bool) override { return Scalar(Kind::Any); }
  bool number_integer(number_integer_t value) override {
    // Sent on as Any, so a negative number is a fault wherever a count is expected and is passed
    // over elsewhere.
    if (value < 0) return Scalar(Kind::Any);
    return number_unsigned(static_cast<number_unsigned_t>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    const std::optional<Role> role = Enter(Kind::Number);
    // Returning false from an event makes the parser stop, which leaves the first fault in place.
    if (!role) return false;
    switch (*role) {
      case Role::Format:
        state_.format = value;
        sawFormat_ = true;
        break;
      case Role::SizeText:
        // The last module is the one being read: this role is found only inside a module's object,
        // and start_object added the module when that object began.
        state_.modules.back().sizes.text = value;
        break;
      case Role::SizeData:
        state_.modules.back().sizes.data = value;
        break;
      case Role::SizeBss:
        state_.modules.back().sizes.bss = value;
        break;
      case Role::Retained:
        state_.modules.back().retained = value;
        members_.back() |= kHasRetained;
        break;
      default:
        break;
    }
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(Kind::Any); }
  bool binary(binary_t&) override { return Scalar(Kind::Any); }
  bool string(string_t& value) override {
    const std::optional<Role> role = Enter(Kind::Text);
    if (!role) return false;
    // The parser hands over a string it no longer needs, so Text may move from it.
    Text(*role, value);
    return true;
  }
  bool start_object(std::size_t) override {
    const std::optional<Role> role = Enter(Kind::Object);
    if (!role) return false;
    switch (*role) {
      case Role::Module:
        state_.modules.emplace_back();
        // Grows in step with state_.modules, so that one index serves both.
        members_.push_back(0);
        break;
      case Role::Size:
        // Set when the object begins: it tells that "size" is there, not that all three figures
        // are.
        members_.back() |= kHasSize;
        break;
      case Role::MissingEntry:
        state_.missing.emplace_back();
        break;
      case Role::MismatchEntry:
        state_.mismatches.emplace_back();
        break;
      case Role::CycleEntry:
        state_.cycles.emplace_back();
        break;
      default:
        break;
    }
    // Pushed for unused objects too, since end_object pops a frame for each object that ends.
    frames_.push_back({*role, false, {}, 0});
    return true;
  }
  bool key(string_t& name) override {
    // Held until the member's value starts, when Enter looks it up. A key comes only within an
    // object, so there is a frame.
    frames_.back().key = name;
    return true;
  }
  bool end_object() override {
    frames_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    std::optional<Role> role = Enter(Kind::Array);
    if (!role) return false;
    // The table lets a cycle entry be an object or an array. As an array it is a chain, whose
    // texts are to be read as links; the cycle is added here because start_object does not run for
    // it.
    if (*role == Role::CycleEntry) {
      role = Role::CycleChain;
      state_.cycles.emplace_back();
    }
    frames_.push_back({*role, true, {}, 0});
    return true;
  }
  bool end_array() override {
    frames_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // The parser counts the bytes it has read, so the one it stumbled on lies one before: position
    // 5 is byte 4, counted from 0. The test keeps a position of 0 from wrapping.
    fault_ = "no JSON at byte " + std::to_string(position > 0 ? position - 1 : 0);
    return false;
  }

 private:
  struct Frame {
    Role role;
    bool array;
    std::string key;    // of an object: the member's name last read
    // Enter moves it on as an element starts, so while that element is read it is already one past
    // it.
    std::size_t index;  // of an array: the next element's place
  };

  // The role of the value that starts now; none, with the fault, when it
  // is not what its place needs.
  std::optional<Role> Enter(Kind kind) {
    if (frames_.empty()) {
      // Any other outermost value, such as an array or a number, is refused at once.
      if (kind == Kind::Object) return Role::Root;
      fault_ = "not a json document of quarvel-query (no object)";
      return std::nullopt;
    }
    Frame& parent = frames_.back();
    const std::string_view key = parent.array ? std::string_view() : parent.key;
    // Taken before the index moves on, so that a fault in the fourth module names modules[3].
    const std::string where = Where();
    if (parent.array) ++parent.index;
    // All within an unused member is unused too, whatever its name: the "name" of an entry in
    // "imports" is not taken for a module's.
    if (parent.role == Role::Other) return Role::Other;
    for (const Member& member : kMembers) {
      // Parent and key together pick the row, so "name" under a module and "name" under a missing
      // entry get different roles.
      if (member.parent != parent.role || member.key != key) continue;
      const bool fits = member.kind == Kind::Any ? kind == Kind::Object || kind == Kind::Array
                                                 : member.kind == kind;
      if (fits) return member.role;
      fault_ = where + " is not " + std::string(KindName(member.kind));
      return std::nullopt;
    }
    // A member the table does not list is no fault, so documents with added members can still be
    // read.
    return Role::Other;
  }

  // A scalar that no member of the reader is: a fault where one is expected.
  bool Scalar(Kind kind) { return Enter(kind).has_value(); }

  // Where the value that starts now stands, as "modules[3].size".
  std::string Where() const {
    std::string where;
    for (const Frame& frame : frames_) {
      // Only the innermost array has not moved on yet. The outer ones stand one past the element
      // being read: with modules at index 4 and the key "size" open within it, the result is
      // modules[3].size.
      if (&frame == &frames_.back()) {
        where += frame.array ? "[" + std::to_string(frame.index) + "]"
                             : (where.empty() ? "" : ".") + frame.key;
      } else {
        where += frame.array ? "[" + std::to_string(frame.index - 1) + "]"
                             : (where.empty() ? "" : ".") + frame.key;
      }
    }
    return "member " + where;
  }

  void Text(Role role, std::string& value) {
    switch (role) {
      case Role::Program:
        state_.program = std::move(value);
        break;
      case Role::ModuleName:
        state_.modules.back().name = std::move(value);
        members_.back() |= kHasName;
        break;
      case Role::ModuleKey:
        state_.modules.back().key = std::move(value);
        members_.back() |= kHasKey;
        break;
      case Role::ModuleFile:
        state_.modules.back().file = std::move(value);
        break;
      case Role::ShadowedFile:
        state_.modules.back().shadowed.push_back(std::move(value));
        break;
      case Role::MissingName:
        state_.missing.back().name = std::move(value);
        break;
      case Role::Importer:
        state_.missing.back().importers.push_back(std::move(value));
        break;
      case Role::MismatchModule:
        state_.mismatches.back().module = std::move(value);
        break;
      case Role::MismatchKey:
        state_.mismatches.back().key = std::move(value);
        break;
      case Role::MismatchImporter:
        state_.mismatches.back().importer = std::move(value);
        break;
      case Role::MismatchExpected:
        state_.mismatches.back().expected = std::move(value);
        break;
      case Role::CycleImporter:
        state_.cycles.back().importer = std::move(value);
        break;
      case Role::CycleModule:
        state_.cycles.back().module = std::move(value);
        break;
      case Role::CycleLink:
        // Enter has counted this link already, so the first one sees index 1. It is copied, as the
        // next line moves value away. Each link overwrites the module and the last one stays: A,
        // B, C gives importer A and module C.
        if (frames_.back().index == 1) state_.cycles.back().importer = value;
        state_.cycles.back().module = std::move(value);
        break;
      default:
        break;
    }
  }

  ProgramState& state_;
  // The objects and arrays now open, outermost first; empty until the root object starts.
  std::vector<Frame> frames_;
  std::vector<unsigned> members_;  // by module: the ModuleMember bits read
  std::optional<std::string> fault_;
  bool sawFormat_ = false;
};

}  // namespace

Expected<ProgramState> ReadProgramDocument(std::string_view text, const std::string& file) {
  ProgramState state;
  DocumentReader reader(state);
  // False when the text is no JSON, when anything but white space follows the document, or when an
  // event returned false.
  const bool read = Json::sax_parse(text.begin(), text.end(), &reader);
  if (!read || reader.fault())
    return Error{file, reader.fault().value_or("not a json document of quarvel-query")};
  if (!reader.sawFormat())
    return Error{file, "not a json document of quarvel-query (it has no format)"};
  // Comes before the check for lacking members, because which members a module must have depends
  // on the format.
  if (state.format < 1 || state.format > kJsonFormat) {
    return Error{file, "format " + std::to_string(state.format) +
                           ", which this quarvel-query does not read (it reads 1 to " +
                           std::to_string(kJsonFormat) + ")"};
  }
  state.hasSizes = state.format >= 3;
  if (const auto at = reader.incompleteModule(state.hasSizes)) {
    return Error{file, "module " + std::to_string(*at) + " lacks its name, key" +
                           (state.hasSizes ? ", size or retained" : "") + " (format " +
                           std::to_string(state.format) + ")"};
  }
  // The keys view the names in state.modules, which must not change while the map is in use.
  std::unordered_map<std::string_view, std::size_t> named;
  named.reserve(state.modules.size());
  for (std::size_t at = 0; at < state.modules.size(); ++at) {
    const auto [first, added] = named.emplace(state.modules[at].name, at);
    // DiffPrograms finds modules by name, so a name must stand for one module. The message gives
    // both places, counted from 0.
    if (!added) {
      return Error{file, "modules " + std::to_string(first->second) + " and " + std::to_string(at) +
                             " are both " + state.modules[at].name};
    }
  }
  return state;
}

}  // namespace quarvel::query
