// What discovery found of a program: the modules in initialisation order,
// each with its object file as opened, its key, its bodies and its imports
// with the keys they expect, and the problems met on the way, in the order
// met.
//
// The value is compact, as a program can have a million modules: the
// modules in one vector and every import in another, each name stored once
// in one table, and modules and imports naming modules by their place in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Keys.h"
#include "objinfo/Problems.h"
#include "objinfo/SectionSizes.h"
#include "platform/FileBytes.h"

namespace quarvel {
inline namespace objinfo {

// The runtime system, always the first root, and the C library interface
// module, a root when the C library is asked for.
inline constexpr std::string_view kSystemRTS = "SystemRTS";
inline constexpr std::string_view kCNewLib = "CNewLib";

// A name of the program's name table: a module, found or not.
using NameId = std::uint32_t;
inline constexpr NameId kNoName = UINT32_MAX;

struct FoundImport {
  NameId module = kNoName;    // the module imported, as it spells itself once found
  ModKey expected = NullKey;  // the key the importer was compiled against
  bool closesCycle = false;   // the module was still being entered when met here
};

struct FoundModule {
  NameId name = kNoName;
  // The name the module was asked for, when its object file was found under
  // a spelling other than its own (a file system that ignores letter case
  // finds wholestr.o for WholeStr); kNoName otherwise.
  NameId requested = kNoName;
  NameId enteredFrom = kNoName;  // the importer the walk entered it from; none for a root
  ModKey key = NullKey;
  std::uint32_t firstImport = 0;  // its imports in FoundProgram::imports, in file order
  std::uint32_t importCount = 0;
  std::uint16_t directory = 0;  // the object directory its file was found in
  bool hasInit = false;
  bool hasTerm = false;
};

// The loaded bytes of a module's object file, when the search asked for
// them.
struct ModuleSizes {
  NameId module = kNoName;
  SectionSizes sizes;
};

// An object file of a module's name in a later object directory than the
// one its object was taken from: never read by the link.
struct ShadowedFile {
  NameId module = kNoName;      // the module whose object shadows it
  std::uint16_t directory = 0;  // the object directory it is in
};

// A module's object file that belongs to another user and lies in a
// directory that others than its owner may write: anyone who may write
// there could have put it there.
struct ForeignObject {
  NameId module = kNoName;
  std::string file;       // its name in the directory
  std::string directory;  // as the object directory's prefix names it, "." for the current one
  std::uint32_t owner = 0;
  DirectoryWriters writers = DirectoryWriters::Others;
};

class FoundProgram {
 public:
  std::string program;                   // the program module's name, as searched
  std::vector<std::string> directories;  // the object directories, in search order
  std::vector<FoundModule> modules;      // in initialisation order
  std::vector<FoundImport> imports;      // every module's, a module's in a row
  std::vector<Problem> problems;         // in the order the walk met them
  // When the search asked for them: the shadowed object files, by module
  // name and then in search order.
  std::vector<ShadowedFile> shadowed;
  // When the search asked for them: each module's section sizes, by module
  // name.
  std::vector<ModuleSizes> sizes;
  // When the search named a file that the link will write: the modules
  // whose object file it is, in the order they were read.
  std::vector<NameId> writtenOver;
  // The object files read that belong to other users in directories that
  // others may write, in the order they were read.
  std::vector<ForeignObject> foreign;
  // The walk ended at the last problem: a malformed file, an object file
  // without key information, no memory, or (unless going on past them) a
  // missing object file. The modules are then those the walk had finished.
  bool stopped = false;
  // The walk ended because the search's stop predicate said so.
  bool interrupted = false;

  std::string_view Name(NameId name) const;
  std::string_view Name(const FoundModule& module) const { return Name(module.name); }
  std::string_view Name(const FoundImport& import) const { return Name(import.module); }
  std::span<const FoundImport> ImportsOf(const FoundModule& module) const;
  // The module of a name, an import or an importer; none when it was not
  // found (or not finished when the walk stopped).
  const FoundModule* ModuleOf(NameId name) const;
  const FoundModule* ModuleOf(const FoundImport& import) const { return ModuleOf(import.module); }
  const FoundModule* EnteredFrom(const FoundModule& module) const {
    return ModuleOf(module.enteredFrom);
  }
  // The position of a module in modules.
  std::size_t IndexOf(const FoundModule& module) const {
    return static_cast<std::size_t>(&module - modules.data());
  }
  // The name of a module's object file without ".o": the name the module
  // was asked for, which is its own unless its file holds another.
  std::string_view FileName(const FoundModule& module) const {
    return Name(module.requested != kNoName ? module.requested : module.name);
  }
  // The object file as it was opened: the directory's prefix, FileName and
  // ".o".
  std::string ObjectPath(const FoundModule& module) const;
  // The shadowed object files of a module (none unless the search asked
  // for them), in search order, and their paths as ObjectPath makes them.
  std::span<const ShadowedFile> ShadowedOf(const FoundModule& module) const;
  std::string ShadowedPath(const FoundModule& module, const ShadowedFile& file) const;
  // A module's section sizes, read as its object file was; none unless the
  // search asked for them.
  const SectionSizes* SizesOf(const FoundModule& module) const;

  // The id of a name in the table; kNoName when it is not there.
  NameId Find(std::string_view name) const;
  // The id of a name, added to the table when it is new.
  NameId Intern(std::string_view name);
  // Appends a module in initialisation order (its imports are already in
  // imports); its name is then that module's, unless it already was an
  // earlier one's. The walk builds the value so, and so can a test.
  void Append(const FoundModule& module);

 private:
  std::string PathIn(std::uint16_t directory, const FoundModule& module) const;
  // A slot of the name index: the name and the low 32 bits of its hash,
  // which a probe compares before it reads the name's text, and by which
  // the index grows without reading any.
  struct IndexSlot {
    NameId id = kNoName;
    std::uint32_t hash = 0;
  };
  static std::size_t HashOf(std::string_view name);
  // The slot of name, whose hash is hash, in the name index: where it is,
  // or the empty one where it would go.
  std::size_t SlotOf(std::string_view name, std::size_t hash) const;
  void GrowIndex();

  std::string nameText_;                     // every name, one after the other
  std::vector<std::uint32_t> nameEnds_;      // where each name ends in nameText_
  std::vector<std::uint32_t> moduleOfName_;  // each name's place in modules, or none
  // The names by their text: open addressing, at most half of the slots in
  // use, eight bytes a slot (a node of a hash map would cost five times as
  // much for each of a million names).
  std::vector<IndexSlot> index_;
};

}  // namespace objinfo
}  // namespace quarvel
