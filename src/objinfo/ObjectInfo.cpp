#include "objinfo/ObjectInfo.h"

#include <array>
#include <new>

#include "model/ObjectDirectories.h"
#include "objinfo/KeySymbols.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

constexpr std::string_view kKeySectionName = "Mod2Key";
constexpr std::string_view kSectionNameTable = ".shstrtab";

// The failure of a malformed file: the note names the file and says how it
// is broken, the stop gives the fixed message of the step that failed.
Unexpected<Failure> FileFailure(const ElfImage& elf, const std::string& problem,
                                std::string message, std::string_view where) {
  return Refusal(elf.name() + ": " + problem, std::move(message), where);
}

// The failure of a section header whose section lies outside the file.
Unexpected<Failure> SectionOutside(const ElfImage& elf, std::uint32_t index) {
  return FileFailure(elf, "section " + std::to_string(index) + " extends past the end of the file",
                     "GetSectionHeader FAIL", "ObjInfo.SectionHeader");
}

// The string table that holds its own name ".shstrtab" at its sh_name. It
// must end in a zero byte (its last text, read at its last byte, is then
// the empty text): a table whose last name runs off its end is broken even
// where that name is not read here.
Expected<std::uint32_t> FindSectionNameTable(const ElfImage& elf, std::uint32_t count) {
  constexpr std::string_view kAt = "ObjInfo.FindSectionNameTable";
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(i);
    if (!header) return SectionOutside(elf, i);
    if (header->sh_type != SHT_STRTAB) continue;
    const auto name = elf.GetElfString(i, header->sh_name);
    if (!name || *name != kSectionNameTable) continue;
    if (!elf.GetElfString(i, header->sh_size - 1)) {
      return FileFailure(
          elf,
          "the section-name table (section " + std::to_string(i) + ") does not end in a zero byte",
          "GetElfString FAIL", kAt);
    }
    return i;
  }
  return FileFailure(elf, "no string table names itself \".shstrtab\"", ".shstrtab not found", kAt);
}

void CountBodies(Catalogue& catalogue, const ModuleInfo& info) {
  if (info.hasInit && info.hasTerm) {
    ++catalogue.NumInitAndTerm;
  } else if (info.hasInit) {
    ++catalogue.NumInitOnly;
  } else if (info.hasTerm) {
    ++catalogue.NumTermOnly;
  }
}

std::string ElfTypeName(std::uint16_t type) {
  static constexpr std::array<std::string_view, 5> kNames{"ET_NONE", "ET_REL", "ET_EXEC", "ET_DYN",
                                                          "ET_CORE"};
  const std::string number = std::to_string(type);
  return type < kNames.size() ? number + " (" + std::string(kNames[type]) + ")" : number;
}

// A failure unless the file is a relocatable object for PowerPC, which is
// all that the compiler writes and ld can take as a module's object: a
// linked program or one for another machine holds no module of its own.
Expected<void> CheckObjectKind(const ElfImage& elf) {
  constexpr std::string_view kAt = "ObjInfo.CheckObjectKind";
  constexpr std::string_view kMessage = "Not a PowerPC relocatable obj file";
  const Elf32_Ehdr header = elf.Header();
  if (header.e_machine != EM_PPC) {
    return FileFailure(elf,
                       "e_machine is " + std::to_string(header.e_machine) +
                           ", not 20 (EM_PPC): an object file for another machine",
                       std::string(kMessage), kAt);
  }
  if (header.e_type != ET_REL) {
    return FileFailure(elf,
                       "e_type is " + ElfTypeName(header.e_type) +
                           ", not 1 (ET_REL): not a relocatable object file",
                       std::string(kMessage), kAt);
  }
  return {};
}

// The scan state of the open file's symbols; a failure when the file is
// no PowerPC relocatable object, has no key section or a table, name or
// key symbol is broken.
Expected<void> ReadKeySymbols(const ElfImage& elf, KeyScanInfo& scan) {
  if (Expected<void> kind = CheckObjectKind(elf); !kind) return kind;
  const Expected<std::uint32_t> keySection = FindKeySection(elf);
  if (!keySection) return Unexpected{keySection.error()};
  scan.keySection = *keySection;
  if (scan.keySection == 0) {
    return Refusal("", elf.name() + " -> No section \"Mod2Key\" in obj file",
                   "ObjInfo.ReadKeySymbols");
  }
  // A symbol's st_shndx at this index would mean a reserved index (SHN_ABS,
  // SHN_COMMON, ...) rather than the section: its own key symbol could
  // only name it through SHN_XINDEX.
  if (scan.keySection >= SHN_LORESERVE) {
    return FileFailure(elf,
                       "its Mod2Key section has the index " + std::to_string(scan.keySection) +
                           ", which symbols can name only by an extended section index "
                           "(SHN_XINDEX), which is not supported",
                       "Mod2Key section index out of range", "ObjInfo.ReadKeySymbols");
  }
  return ClassifySymbols(elf, scan);
}

}  // namespace

Expected<std::uint32_t> FindKeySection(const ElfImage& elf) {
  // The count request of this reader always delivers the count.
  const std::uint32_t count = elf.SectionCount();
  const Expected<std::uint32_t> names = FindSectionNameTable(elf, count);
  if (!names) return names;
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(i);
    if (!header) return SectionOutside(elf, i);
    if (header->sh_type != SHT_NOBITS) continue;
    const auto name = elf.GetElfString(*names, header->sh_name);
    if (!name) {
      return FileFailure(elf,
                         "the name of section " + std::to_string(i) +
                             " is no text of the section-name table (section " +
                             std::to_string(*names) + ")",
                         "GetElfString FAIL", "ObjInfo.FindKeySection");
    }
    if (*name == kKeySectionName) return i;
  }
  return 0u;
}

std::unique_ptr<ModuleInfo> NewModule(Debugging& debug, std::string_view name, const ModKey& key) {
  std::unique_ptr<ModuleInfo> info;
  try {
    info = std::make_unique<ModuleInfo>();
    info->name.assign(name);
    info->key = key;
  } catch (const std::bad_alloc&) {
    info.reset();
    DebugExit(debug, "NewModule NoMemory");
    return nullptr;
  }
  DebugExit(debug, "NewModule ok");
  return info;
}

Expected<std::unique_ptr<ModuleInfo>, Problem> AccessObjInfo(Context& ctx, std::string& name,
                                                             const ModKey& expectedKey,
                                                             std::string_view importer,
                                                             const ProblemSink& report) {
  using Refused = Unexpected<Problem>;
  std::string fileName = name + ".o";
  int dirIndex = -1;
  if (!ScanDirList(ctx.settings.ObjDirList, fileName, dirIndex)) {
    return Refused{MissingObject{name, fileName, "", std::string(importer)}};
  }
  KeyScanInfo scan;
  {
    // The file is released at the end of this block, or on any way out.
    Expected<ElfFile, std::string> file = ElfFile::Open(fileName);
    if (!file) return Refused{MissingObject{name, fileName, file.error(), std::string(importer)}};
    if (Expected<void> read = ReadKeySymbols(file->image(), scan); !read) {
      return Refused{MalformedObject{name, fileName, std::move(read.error())}};
    }
  }
  if (scan.ownName.empty()) return Refused{NoKeyInfo{name, fileName}};

  std::string requested = name != scan.ownName ? std::move(name) : std::string();
  name = scan.ownName;
  if (!KeyMatch(expectedKey, scan.ownKey)) {
    report(MismatchedImport{name, scan.ownKey, std::string(importer), expectedKey});
  }
  std::unique_ptr<ModuleInfo> info = NewModule(ctx.debug, name, scan.ownKey);
  if (!info) return Refused{OutOfMemory{name}};
  Assert(PushMLName(ctx.catalogue.EnteredList, name, scan.ownKey), "AddMLName FAIL for EnteredList",
         "ObjInfo.AccessObjInfo");
  info->requestedName = std::move(requested);
  if (info->dirIndex == -1) info->dirIndex = dirIndex;
  info->imports = std::move(scan.imports);
  info->numKeys = scan.numKeys;
  info->hasInit = scan.hasInit;
  info->hasTerm = scan.hasTerm;
  CountBodies(ctx.catalogue, *info);
  return info;
}

}  // namespace quarvel
