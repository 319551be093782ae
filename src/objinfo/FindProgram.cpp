#include "objinfo/FindProgram.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "objinfo/ObjectDirectories.h"
#include "objinfo/ObjectFault.h"
#include "objinfo/ObjectInfo.h"

namespace quarvel {
inline namespace objinfo {

namespace {

// The trace of the end of an operation, when the search has one.
void DebugExit(const ProgramSearch& search, std::string_view operation) {
  if (search.traceExit) search.traceExit(operation);
}

}  // namespace

// The walk of one FindProgram. It keeps its own stack instead of
// recursing, so that a deep import chain cannot exhaust the machine stack;
// the order of every list is that of the recursive depth-first walk.
class ProgramWalk {
 public:
  explicit ProgramWalk(const ProgramSearch& search) : search_(search), files_(search.directories) {
    found_.program = search.program;
    found_.directories = search.directories;
  }

  // The walk from a root, with no importer and NullKey, and everything it
  // imports. False when the walk stopped.
  bool Root(std::string_view root) {
    NameId name = Intern(root);
    return Meet(kNoName, name, NullKey, kNoImport) && WalkEntered();
  }

  FoundProgram Result() && {
    // By module, each module's in search order (the walk met them so).
    std::stable_sort(
        found_.shadowed.begin(), found_.shadowed.end(),
        [](const ShadowedFile& a, const ShadowedFile& b) { return a.module < b.module; });
    std::sort(found_.sizes.begin(), found_.sizes.end(),
              [](const ModuleSizes& a, const ModuleSizes& b) { return a.module < b.module; });
    return std::move(found_);
  }

 private:
  static constexpr std::size_t kNoImport = SIZE_MAX;
  // What the walk knows of a name besides its module.
  enum class State : std::uint8_t { Unmet, Entered, Found, Missing };

  NameId Intern(std::string_view text);
  bool WalkEntered();
  bool Meet(NameId client, NameId& name, const ModKey& expectedKey, std::size_t import);
  bool Enter(NameId client, NameId& name, const ModKey& expectedKey);
  bool Refused(NameId name, Problem problem);
  void Report(Problem problem);
  void Finish();
  void FindShadowed(NameId own, NameId asked, std::size_t directory);
  std::string Text(NameId name) const { return std::string(found_.Name(name)); }

  const ProgramSearch& search_;
  ObjectFileSearch files_;  // the object directories, listed where that pays
  FoundProgram found_;
  // By name: where the walk is with it, and the key of its module once
  // found, kept beside the state so that meeting a module again reads one
  // small record rather than the module's.
  struct NameState {
    State state = State::Unmet;
    ModKey key;
  };
  std::vector<NameState> state_;
  // The modules being entered, the most recent last, and how many of each
  // one's imports are still to be walked.
  std::vector<FoundModule> entered_;
  std::vector<std::uint32_t> importsLeft_;
  // Modules found missing while going on past them, by the name asked for.
  std::unordered_map<NameId, MissingObject> missing_;
  // The module that an object file holds, by the other name it was asked
  // for: meeting that name again meets the module, so that a file holding
  // a module that imports the file's name closes a cycle instead of being
  // read without end.
  std::unordered_map<NameId, NameId> heldBy_;
};

NameId ProgramWalk::Intern(std::string_view text) {
  const NameId id = found_.Intern(text);
  if (id == state_.size()) state_.emplace_back();
  return id;
}

void ProgramWalk::Report(Problem problem) {
  if (search_.observer != nullptr) search_.observer->Met(found_, problem, entered_);
  found_.problems.push_back(std::move(problem));
}

// A module that could not be entered. A missing one leaves the walk going
// when the search says so; every other refusal ends it.
bool ProgramWalk::Refused(NameId name, Problem problem) {
  const auto* missing = std::get_if<MissingObject>(&problem);
  const bool goOn = missing != nullptr && search_.missing == ProgramSearch::Missing::GoOn;
  if (goOn) {
    missing_.emplace(name, *missing);
    state_[name].state = State::Missing;
  }
  Report(std::move(problem));
  found_.stopped = !goOn;
  return goOn;
}

// The meeting of name from client (through its import at that place of
// found_.imports): either settled at once (already found, closing a cycle,
// or known to be missing), or the module is entered and pushed on the walk.
// name becomes the module's own when its object file held another module.
// False when the walk stopped.
bool ProgramWalk::Meet(NameId client, NameId& name, const ModKey& expectedKey, std::size_t import) {
  if (!heldBy_.empty()) {
    if (const auto it = heldBy_.find(name); it != heldBy_.end()) name = it->second;
  }
  switch (state_[name].state) {
    case State::Found: {
      const ModKey& known = state_[name].key;
      if (!KeyMatch(expectedKey, known)) {
        Report(MismatchedImport{Text(name), known, Text(client), expectedKey});
      }
      return true;
    }
    case State::Entered:
      if (found_.Name(name) != kSystemRTS) {
        if (import != kNoImport) found_.imports[import].closesCycle = true;
        Report(ImportCycle{Text(client), Text(name)});
      }
      return true;
    case State::Missing: {
      MissingObject again = missing_.at(name);
      again.importer = Text(client);
      Report(std::move(again));
      return true;
    }
    case State::Unmet:
      break;
  }
  return Enter(client, name, expectedKey);
}

// Reads the object file of name and pushes its module on the walk; name
// becomes the module's own. False when the walk stopped.
bool ProgramWalk::Enter(NameId client, NameId& name, const ModKey& expectedKey) {
  if (search_.stop && search_.stop()) {
    found_.interrupted = true;
    return false;
  }
  // The names met and not yet looked for, about: those of the table less
  // the modules entered, found or missing.
  const std::size_t met = found_.modules.size() + entered_.size() + missing_.size();
  files_.Expect(state_.size() > met ? state_.size() - met : 0);
  Expected<ObjectRead> read =
      ReadObjectInfo(files_, found_.Name(name), search_.sizes ? ReadSizes::Yes : ReadSizes::No);
  if (!read) return Refused(name, ProblemOf(Text(name), Text(client), std::move(read.error())));
  const KeyScanInfo& scan = read->scan;
  const NameId own = Intern(scan.ownName);
  if (own != name) heldBy_.emplace(name, own);
  if (!KeyMatch(expectedKey, scan.ownKey)) {
    Report(MismatchedImport{scan.ownName, scan.ownKey, Text(client), expectedKey});
  }
  FoundModule module{.name = own,
                     .requested = own != name ? name : kNoName,
                     .enteredFrom = client,
                     .key = scan.ownKey,
                     .firstImport = static_cast<std::uint32_t>(found_.imports.size()),
                     .importCount = static_cast<std::uint32_t>(scan.imports.size()),
                     .directory = static_cast<std::uint16_t>(read->directory),
                     .hasInit = scan.hasInit,
                     .hasTerm = scan.hasTerm};
  try {
    for (const ImportKey& import : scan.imports)
      found_.imports.push_back(FoundImport{Intern(import.name), import.key});
    entered_.push_back(module);
    importsLeft_.push_back(module.importCount);
  } catch (const std::bad_alloc&) {
    DebugExit(search_, "NewModule NoMemory");
    return Refused(own, OutOfMemory{scan.ownName});
  }
  DebugExit(search_, "NewModule ok");
  if (search_.shadowed) FindShadowed(own, name, read->directory);
  if (search_.sizes) found_.sizes.push_back({own, read->sizes});
  if (search_.written == read->file) found_.writtenOver.push_back(own);
  if (platform::IsOtherUser(read->owner)) {
    if (const DirectoryWriters writers = files_.Writers(read->directory);
        writers != DirectoryWriters::Owner) {
      found_.foreign.push_back({own, files_.NameIn(read->directory, Text(name) + ".o"),
                                files_.DirectoryName(read->directory), read->owner, writers});
    }
  }
  state_[own].state = State::Entered;
  name = own;
  if (search_.observer != nullptr) search_.observer->Entered(found_, entered_.back());
  return true;
}

// The object files of the name a module was asked for in the directories
// after the one it was found in, searched as the link searches them.
void ProgramWalk::FindShadowed(NameId own, NameId asked, std::size_t directory) {
  const std::string fileName = Text(asked) + ".o";
  for (std::optional<std::size_t> at = files_.FindReadable(directory + 1, fileName); at;
       at = files_.FindReadable(*at + 1, fileName)) {
    found_.shadowed.push_back({own, static_cast<std::uint16_t>(*at)});
  }
}

// All imports of the most recent module are walked: it takes its place in
// the initialisation order.
void ProgramWalk::Finish() {
  const FoundModule module = entered_.back();
  entered_.pop_back();
  importsLeft_.pop_back();
  found_.Append(module);
  // The key that meetings compare with is that of the first module of the
  // name to take its place, as ModuleOf answers.
  state_[module.name] = {State::Found, found_.ModuleOf(module.name)->key};
}

// Walks the imports of the modules being entered until none is left.
bool ProgramWalk::WalkEntered() {
  while (!entered_.empty()) {
    std::uint32_t& left = importsLeft_.back();
    if (left == 0) {
      Finish();
      continue;
    }
    const FoundModule& top = entered_.back();
    const std::size_t at = top.firstImport + top.importCount - left;
    --left;
    // Meet may add imports; the import is read and written by its place.
    NameId name = found_.imports[at].module;
    const ModKey expected = found_.imports[at].expected;
    const bool goOn = Meet(top.name, name, expected, at);
    found_.imports[at].module = name;
    if (!goOn) return false;
  }
  return true;
}

FoundProgram FindProgram(const ProgramSearch& search) {
  ProgramWalk walk(search);
  std::vector<std::string_view> roots{kSystemRTS};
  if (search.cLibrary) roots.push_back(kCNewLib);
  roots.push_back(search.program);
  for (const std::string_view root : roots) {
    if (!walk.Root(root)) break;
  }
  return std::move(walk).Result();
}

}  // namespace objinfo
}  // namespace quarvel
