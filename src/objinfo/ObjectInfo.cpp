#include "objinfo/ObjectInfo.h"

#include <iostream>
#include <new>

#include "model/ObjectDirectories.h"
#include "objinfo/KeySymbols.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

constexpr std::string_view kKeySectionName = "Mod2Key";
constexpr std::string_view kSectionNameTable = ".shstrtab";

// Says on the error output which file is broken and how, then stops with
// the fixed message of the failed step.
[[noreturn]] void StopOnFile(const ElfImage& elf, const std::string& problem,
                             std::string_view message, std::string_view where) {
  std::cerr << elf.name() << ": " << problem << '\n';
  Halt(message, where);
}

Elf32_Shdr SectionHeader(const ElfImage& elf, std::uint32_t index) {
  const auto header = elf.GetSectionHeader(index);
  if (!header) {
    StopOnFile(elf, "section " + std::to_string(index) + " extends past the end of the file",
               "GetSectionHeader FAIL", "ObjInfo.SectionHeader");
  }
  return *header;
}

// The string table that holds its own name ".shstrtab" at its sh_name. It
// must end in a zero byte (its last text, read at its last byte, is then
// the empty text): a table whose last name runs off its end is broken even
// where that name is not read here.
std::uint32_t FindSectionNameTable(const ElfImage& elf, std::uint32_t count) {
  for (std::uint32_t i = 1; i < count; ++i) {
    const Elf32_Shdr header = SectionHeader(elf, i);
    if (header.sh_type != SHT_STRTAB) continue;
    const auto name = elf.GetElfString(i, header.sh_name);
    if (!name || *name != kSectionNameTable) continue;
    if (!elf.GetElfString(i, header.sh_size - 1)) {
      StopOnFile(
          elf,
          "the section-name table (section " + std::to_string(i) + ") does not end in a zero byte",
          "GetElfString FAIL", "ObjInfo.FindSectionNameTable");
    }
    return i;
  }
  StopOnFile(elf, "no string table names itself \".shstrtab\"", ".shstrtab not found",
             "ObjInfo.FindSectionNameTable");
}

void CountBodies(Context& ctx, const ModuleInfo& info) {
  if (info.hasInit && info.hasTerm) {
    ++ctx.catalogue.NumInitAndTerm;
  } else if (info.hasInit) {
    ++ctx.catalogue.NumInitOnly;
  } else if (info.hasTerm) {
    ++ctx.catalogue.NumTermOnly;
  }
}

// Fills the scan state from the open file; stops when it has no key section.
void ReadKeySymbols(const ElfImage& elf, KeyScanInfo& scan) {
  scan.keySection = FindKeySection(elf);
  if (scan.keySection == 0) Halt(elf.name() + " -> No section \"Mod2Key\" in obj file", "ObjInfo.ReadKeySymbols");
  elf.WalkSymbols([&scan](const Elf32_Sym& symbol, std::optional<std::string_view> name) {
    return ProcessSymb(scan, symbol, name);
  });
}

}  // namespace

std::uint32_t FindKeySection(const ElfImage& elf) {
  // The count request of this reader always delivers the count.
  const std::uint32_t count = elf.SectionCount();
  const std::uint32_t names = FindSectionNameTable(elf, count);
  for (std::uint32_t i = 1; i < count; ++i) {
    const Elf32_Shdr header = SectionHeader(elf, i);
    if (header.sh_type != SHT_NOBITS) continue;
    const auto name = elf.GetElfString(names, header.sh_name);
    if (!name) {
      StopOnFile(elf,
                 "the name of section " + std::to_string(i) +
                     " is no text of the section-name table (section " + std::to_string(names) +
                     ")",
                 "GetElfString FAIL", "ObjInfo.FindKeySection");
    }
    if (*name == kKeySectionName) return i;
  }
  return 0;
}

int NewModule(Context& ctx, std::string_view name, const ModKey& key,
              std::unique_ptr<ModuleInfo>& info) {
  try {
    info = std::make_unique<ModuleInfo>();
    info->name.assign(name);
    info->key = key;
  } catch (const std::bad_alloc&) {
    info.reset();
    DebugExit(ctx.debug, "NewModule NoMemory");
    return kNewModuleNoMemory;
  }
  DebugExit(ctx.debug, "NewModule ok");
  return kNewModuleOk;
}

ErrCode AccessObjInfo(Context& ctx, std::string& name, const ModKey& expectedKey,
                      std::unique_ptr<ModuleInfo>& info) {
  ErrCode result = kNoError;
  std::string fileName = name + ".o";
  int dirIndex = -1;
  const bool found = ScanDirList(ctx.settings.ObjDirList, fileName, dirIndex);

  // The handle closes the file when it goes out of scope, so a stop while
  // the file is open releases it too.
  std::string reason;
  std::unique_ptr<ElfFile> file = found ? ElfFile::Open(fileName, &reason) : nullptr;
  if (!file) {
    PrintErr(ctx, kErrCantOpenObj, fileName);
    if (!reason.empty()) ctx.channels.err << fileName << ": " << reason << '\n';
    return kErrCantOpenObj;
  }

  KeyScanInfo scan;
  ReadKeySymbols(file->image(), scan);
  file.reset();

  if (scan.ownName.empty()) {
    ctx.debug.DebugOn();
    fileName += " -> M2 Key Info not found in obj file";
    ctx.debug.DebugPause(fileName, 0);
    ctx.debug.DebugPause(name, static_cast<std::int32_t>(name.size()));
    return kErrNoKeyInfo;
  }

  name = scan.ownName;
  if (!KeyMatch(expectedKey, scan.ownKey)) {
    PrintErr2(ctx, kErrKeyMismatch, name, {});
    result = kErrKeyMismatch;
  }
  if (NewModule(ctx, name, scan.ownKey, info) == kNewModuleNoMemory) {
    PrintErr(ctx, kErrNoMemory, {});
    return kErrNoMemory;
  }
  Assert(PushMLName(ctx.catalogue.EnteredList, name, scan.ownKey), "AddMLName FAIL for EnteredList",
         "ObjInfo.AccessObjInfo");
  if (info->dirIndex == -1) info->dirIndex = dirIndex;
  info->imports = std::move(scan.imports);
  info->numKeys = scan.numKeys;
  info->hasInit = scan.hasInit;
  info->hasTerm = scan.hasTerm;
  CountBodies(ctx, *info);
  return result;
}

}  // namespace quarvel
