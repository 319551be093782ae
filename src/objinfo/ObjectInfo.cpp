#include "objinfo/ObjectInfo.h"

#include <array>

#include "objinfo/ObjectDirectories.h"
#include "objinfo/ObjectFault.h"

namespace quarvel {
inline namespace objinfo {
namespace {

constexpr std::string_view kKeySectionName = "Mod2Key";
constexpr std::string_view kSectionNameTable = ".shstrtab";

Error SectionOutside(const ElfImage& elf, std::uint32_t index) {
  return SectionOutsideError(elf.name(), index);
}

// The string table that holds its own name ".shstrtab" at its sh_name. It
// must end in a zero byte (its last text, read at its last byte, is then
// the empty text): a table whose last name runs off its end is broken even
// where that name is not read here.
Expected<std::uint32_t> FindSectionNameTable(const ElfImage& elf, std::uint32_t count) {
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(i);
    if (!header) return SectionOutside(elf, i);
    if (header->sh_type != SHT_STRTAB) continue;
    const std::string_view text = elf.SectionText(*header).value_or(std::string_view{});
    if (!ElfImage::IsTextAt(text, header->sh_name, kSectionNameTable)) continue;
    if (!ElfImage::TextAt(text, header->sh_size - 1)) {
      return ObjectError(
          elf.name(), ObjectFault::kNameTableEnd,
          "the section-name table (section " + std::to_string(i) + ") does not end in a zero byte");
    }
    return i;
  }
  return ObjectError(elf.name(), ObjectFault::kNoNameTable,
                     "no string table names itself \".shstrtab\"");
}

// The bytes of section index as text, read once for the many names of a
// table; empty (so that no text lies in it) when the section has none
// inside the file.
std::string_view SectionTextOf(const ElfImage& elf, std::uint32_t index) {
  const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(index);
  if (!header) return {};
  return elf.SectionText(*header).value_or(std::string_view{});
}

std::string ElfTypeName(std::uint16_t type) {
  static constexpr std::array<std::string_view, 5> kNames{"ET_NONE", "ET_REL", "ET_EXEC", "ET_DYN",
                                                          "ET_CORE"};
  const std::string number = std::to_string(type);
  return type < kNames.size() ? number + " (" + std::string(kNames[type]) + ")" : number;
}

// An error unless the file is a relocatable object for PowerPC, which is
// all that the compiler writes and ld can take as a module's object: a
// linked program or one for another machine holds no module of its own.
Expected<void> CheckObjectKind(const ElfImage& elf) {
  const Elf32_Ehdr header = elf.Header();
  if (header.e_machine != EM_PPC) {
    return ObjectError(elf.name(), ObjectFault::kObjectKind,
                       "e_machine is " + std::to_string(header.e_machine) +
                           ", not 20 (EM_PPC): an object file for another machine");
  }
  if (header.e_type != ET_REL) {
    return ObjectError(elf.name(), ObjectFault::kObjectKind,
                       "e_type is " + ElfTypeName(header.e_type) +
                           ", not 1 (ET_REL): not a relocatable object file");
  }
  return {};
}

// Whether a section's name begins with ".gnu.lto_", as those of an object
// that GCC made for link-time optimisation do. Called only once the name
// table has been found good.
bool HasLtoSections(const ElfImage& elf) {
  const std::uint32_t count = elf.SectionCount();
  const Expected<std::uint32_t> names = FindSectionNameTable(elf, count);
  if (!names) {
    ConsumeError(names);
    return false;
  }
  const std::string_view namesText = SectionTextOf(elf, *names);
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(i);
    if (!header) return false;
    const auto name = ElfImage::TextAt(namesText, header->sh_name);
    if (name && name->starts_with(".gnu.lto_")) return true;
  }
  return false;
}

// The scan state of the open file's symbols; an error when the file is
// no PowerPC relocatable object, has no key section or a table, name or
// key symbol is broken.
Expected<void> ReadKeySymbols(const ElfImage& elf, KeyScanInfo& scan) {
  if (Expected<void> kind = CheckObjectKind(elf); !kind) return kind;
  const Expected<std::uint32_t> keySection = FindKeySection(elf);
  if (!keySection) return keySection.error();
  scan.keySection = *keySection;
  if (scan.keySection == 0 && HasLtoSections(elf)) {
    return ObjectError(elf.name(), ObjectFault::kLtoObject,
                       "no Mod2Key section: an object for link-time optimisation (its "
                       ".gnu.lto_ sections hold the code and the key symbols); compile it "
                       "without -flto, or with -ffat-lto-objects");
  }
  if (scan.keySection == 0) {
    return ObjectError(elf.name(), ObjectFault::kNoKeySection,
                       "no SHT_NOBITS section named \"Mod2Key\"");
  }
  // A symbol's st_shndx at this index would mean a reserved index (SHN_ABS,
  // SHN_COMMON, ...) rather than the section: its own key symbol could
  // only name it through SHN_XINDEX.
  if (scan.keySection >= SHN_LORESERVE) {
    return ObjectError(elf.name(), ObjectFault::kKeySectionIndex,
                       "its Mod2Key section has the index " + std::to_string(scan.keySection) +
                           ", which symbols can name only by an extended section index "
                           "(SHN_XINDEX), which is not supported");
  }
  return ClassifySymbols(elf, scan);
}

}  // namespace

Expected<std::uint32_t> FindKeySection(const ElfImage& elf) {
  // The count request of this reader always delivers the count.
  const std::uint32_t count = elf.SectionCount();
  const Expected<std::uint32_t> names = FindSectionNameTable(elf, count);
  if (!names) return names.error();
  const std::string_view namesText = SectionTextOf(elf, *names);
  std::optional<std::uint32_t> otherType;
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::optional<Elf32_Shdr> header = elf.GetSectionHeader(i);
    if (!header) return SectionOutside(elf, i);
    if (header->sh_type != SHT_NOBITS) {
      // A section of this name and another type (as a C section attribute
      // makes) is no key section; it is named when there is no other.
      if (!otherType && ElfImage::IsTextAt(namesText, header->sh_name, kKeySectionName))
        otherType = header->sh_type;
      continue;
    }
    const auto name = ElfImage::TextAt(namesText, header->sh_name);
    if (!name) {
      return ObjectError(elf.name(), ObjectFault::kSectionName,
                         "the name of section " + std::to_string(i) +
                             " is no text of the section-name table (section " +
                             std::to_string(*names) + ")");
    }
    if (*name == kKeySectionName) return i;
  }
  if (otherType) {
    return ObjectError(
        elf.name(), ObjectFault::kKeySectionType,
        "its Mod2Key section is of type " +
            std::string(*otherType == SHT_PROGBITS ? "SHT_PROGBITS" : std::to_string(*otherType)) +
            ", and the key section must be SHT_NOBITS (\"aw\",@nobits)");
  }
  return 0u;
}

Expected<ObjectRead> ReadObjectInfo(ObjectFileSearch& search, std::string_view name,
                                    ReadSizes sizes) {
  ObjectRead read;
  const std::string fileName = std::string(name) + ".o";
  for (std::size_t dir = 0; dir < search.size(); ++dir) {
    if (!search.MayHold(dir, fileName)) continue;
    std::string path = search.Prefix(dir) + fileName;
    // The file is released at the end of this block, or on any way out. It
    // keeps its path, to name it, and gives it back once read.
    const OpenDirectory* held = search.Opened(dir);
    Expected<std::optional<ElfFile>> file =
        held != nullptr
            ? ElfFile::OpenIfPresent(*held, search.NameIn(dir, fileName), std::move(path))
            : ElfFile::OpenIfPresent(path);
    if (!file) return std::move(file.error());
    search.Tried(dir, file->has_value());
    if (!*file) continue;
    read.directory = dir;
    read.file = (*file)->identity();
    read.owner = (*file)->owner();
    const ElfImage& image = (*file)->image();
    if (Expected<void> symbols = ReadKeySymbols(image, read.scan); !symbols) {
      return std::move(symbols.error());
    }
    if (sizes == ReadSizes::Yes) {
      Expected<SectionSizes> loaded = ReadSectionSizes(image);
      if (!loaded) return std::move(loaded.error());
      read.sizes = *loaded;
    }
    read.path = std::move(**file).TakePath();
    if (read.scan.ownName.empty()) {
      return ObjectError(read.path, ObjectFault::kNoKeyInfo, "no own key symbol");
    }
    return read;
  }
  return ObjectError(fileName, ObjectFault::kNotFound, "no such object file");
}

Expected<ObjectRead> ReadObjectInfo(std::span<const std::string> directories, std::string_view name,
                                    ReadSizes sizes) {
  ObjectFileSearch search(directories);
  return ReadObjectInfo(search, name, sizes);
}

}  // namespace objinfo
}  // namespace quarvel
