// A bounds-checked reader of ELF32 big-endian object files.
//
// ElfImage reads the section headers, string tables and the symbol table of
// an ELF image held in memory; ElfFile loads a file whole and owns the bytes
// the image looks at. Every offset and size taken from the file is checked
// against the image before it is used, and every check is written so that
// it cannot overflow. A malformed file is answered with the reason, never
// with a stop of the run.
//
// Section count: e_shnum, or, when e_shnum is 0 and there is a section
// header table, the sh_size of section header 0 (the ELF rule for files
// with 0xff00 sections or more). A file whose count comes out as 0 has no
// usable section header table and does not open, nor does one whose
// e_shstrndx (resolved through section header 0 when it is SHN_XINDEX)
// names no section. Symbol section indices are given as they are in the
// table entry; a symbol with SHN_XINDEX, whose index would be in an
// SHT_SYMTAB_SHNDX section, stops the walk: object files of the compiler
// never have that many sections. So does a symbol whose index, below the
// reserved ones, names no section of the file.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileBytes.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace objinfo {

// An unsigned integer kept as big-endian bytes, converted on every read.
// Every field the reader takes goes through the conversion: it is one
// unaligned load, with the bytes swapped on a little-endian host.
template <typename T>
class BigEndian {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);

 public:
  operator T() const {
    T value;
    std::memcpy(&value, bytes_.data(), sizeof(T));
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (sizeof(T) == 2) {
        value = __builtin_bswap16(value);
      } else {
        value = __builtin_bswap32(value);
      }
    }
    return value;
  }
  constexpr BigEndian& operator=(T value) {
    for (std::size_t i = sizeof(T); i-- > 0; value = static_cast<T>(value >> 8)) {
      bytes_[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return *this;
  }

 private:
  std::array<std::uint8_t, sizeof(T)> bytes_{};
};

using ub16 = BigEndian<std::uint16_t>;
using ub32 = BigEndian<std::uint32_t>;

inline constexpr std::size_t EI_NIDENT = 16;
inline constexpr std::size_t EI_CLASS = 4;
inline constexpr std::size_t EI_DATA = 5;
inline constexpr std::uint8_t ELFCLASS32 = 1;
inline constexpr std::uint8_t ELFDATA2MSB = 2;

inline constexpr std::uint16_t ET_REL = 1;
inline constexpr std::uint16_t EM_PPC = 20;

inline constexpr std::uint32_t SHT_NULL = 0;
inline constexpr std::uint32_t SHT_PROGBITS = 1;
inline constexpr std::uint32_t SHT_SYMTAB = 2;
inline constexpr std::uint32_t SHT_STRTAB = 3;
inline constexpr std::uint32_t SHT_NOBITS = 8;

inline constexpr std::uint32_t SHF_ALLOC = 0x2;
inline constexpr std::uint32_t SHF_EXECINSTR = 0x4;

inline constexpr std::uint16_t SHN_UNDEF = 0;
inline constexpr std::uint16_t SHN_LORESERVE = 0xFF00;
inline constexpr std::uint16_t SHN_XINDEX = 0xFFFF;

struct Elf32_Ehdr {
  std::array<std::uint8_t, EI_NIDENT> e_ident;
  ub16 e_type;
  ub16 e_machine;
  ub32 e_version;
  ub32 e_entry;
  ub32 e_phoff;
  ub32 e_shoff;
  ub32 e_flags;
  ub16 e_ehsize;
  ub16 e_phentsize;
  ub16 e_phnum;
  ub16 e_shentsize;
  ub16 e_shnum;
  ub16 e_shstrndx;
};

struct Elf32_Shdr {
  ub32 sh_name;
  ub32 sh_type;
  ub32 sh_flags;
  ub32 sh_addr;
  ub32 sh_offset;
  ub32 sh_size;
  ub32 sh_link;
  ub32 sh_info;
  ub32 sh_addralign;
  ub32 sh_entsize;
};

struct Elf32_Sym {
  ub32 st_name;
  ub32 st_value;
  ub32 st_size;
  std::uint8_t st_info;
  std::uint8_t st_other;
  ub16 st_shndx;
};

static_assert(sizeof(Elf32_Ehdr) == 52);
static_assert(sizeof(Elf32_Shdr) == 40);
static_assert(sizeof(Elf32_Sym) == 16);

// Reads a structure from bytes that lie inside the image (no alignment is
// needed: every field is made of bytes).
template <typename T>
T ReadStruct(std::span<const std::byte> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// A view of an ELF32 big-endian image in memory. The bytes must outlive it.
class ElfImage {
 public:
  // Checks the ELF header and the section header table. The error
  // (ObjectFault::kUnreadable) says why when the image is no ELF32
  // big-endian file with a section header table inside it.
  static Expected<ElfImage> Parse(std::string name, std::span<const std::byte> bytes);

  // The file name used in messages.
  const std::string& name() const { return name_; }
  std::string TakeName() && { return std::move(name_); }
  std::size_t size() const { return bytes_.size(); }

  // The ELF header, which Parse found inside the image.
  Elf32_Ehdr Header() const { return ReadStruct<Elf32_Ehdr>(bytes_, 0); }

  // Number of section headers.
  std::uint32_t SectionCount() const { return sectionCount_; }

  // Section header index; none when the index is out of range, or when the
  // section has bytes in the file (any type but SHT_NULL and SHT_NOBITS)
  // that do not lie inside the file.
  std::optional<Elf32_Shdr> GetSectionHeader(std::uint32_t index) const;

  // The bytes of the section of header, one that GetSectionHeader gave, as
  // text; none when the section has no bytes inside the file. A caller
  // that reads many texts of one table takes it once and reads each with
  // TextAt.
  std::optional<std::string_view> SectionText(const Elf32_Shdr& header) const;
  // The zero-terminated text at offset in table; none when the offset lies
  // outside it or no zero ends the text before the table's end.
  static std::optional<std::string_view> TextAt(std::string_view table, std::uint32_t offset);
  // Whether TextAt(table, offset) is text, which holds no zero byte; the
  // end of a longer text is not looked for.
  static bool IsTextAt(std::string_view table, std::uint32_t offset, std::string_view text);

  // Calls visit(symbol, name) for every entry of the SHT_SYMTAB section, in
  // table order, up to the first error that visit answers, which ends the
  // walk with it; name is none for st_name 0. A file without a symbol table
  // has no symbols. A malformed table, name or section index (one of no
  // section of the file, below the reserved indices) ends the walk with the
  // error (ObjectFault::kSymbolTable) that names the file and the fault.
  template <typename Visit>
  Expected<void> WalkSymbols(Visit&& visit) const {
    const Expected<SymbolTable> table = FindSymbolTable();
    if (!table) return table.error();
    for (std::uint32_t i = 0; i < table->count; ++i) {
      const auto symbol = ReadStruct<Elf32_Sym>(table->entries, std::size_t{i} * sizeof(Elf32_Sym));
      const std::uint16_t section = symbol.st_shndx;
      if (section == SHN_XINDEX) return ExtendedSectionIndex(i);
      if (section >= sectionCount_ && section < SHN_LORESERVE) return NoSuchSection(i, section);
      const std::uint32_t nameOffset = symbol.st_name;  // converted once
      if (nameOffset >= table->strings.size() && nameOffset != 0) return NameOutside(i);
      if (Expected<void> visited = visit(symbol, SymbolName(*table, nameOffset)); !visited)
        return visited;
    }
    return {};
  }

 private:
  struct SymbolTable {
    std::span<const std::byte> entries;
    std::uint32_t count = 0;
    std::string_view strings;  // ends in a zero byte unless empty
  };

  ElfImage(std::string name, std::span<const std::byte> bytes, std::uint32_t shoff,
           std::uint32_t count)
      : name_(std::move(name)), bytes_(bytes), shoff_(shoff), sectionCount_(count) {}

  // The section's bytes when it has some inside the file.
  std::optional<std::span<const std::byte>> SectionBytes(const Elf32_Shdr& header) const;
  Elf32_Shdr RawSectionHeader(std::uint32_t index) const;
  Expected<SymbolTable> FindSymbolTable() const;
  // The name at offset, which lies inside the table; none for offset 0.
  // The table ends in a zero byte, so the scan always stops inside it.
  static std::optional<std::string_view> SymbolName(const SymbolTable& table,
                                                    std::uint32_t offset) {
    if (offset == 0) return std::nullopt;
    return std::string_view(table.strings.data() + offset);
  }
  Error NameOutside(std::uint32_t index) const;
  Error ExtendedSectionIndex(std::uint32_t index) const;
  Error NoSuchSection(std::uint32_t index, std::uint16_t section) const;
  // The error of a malformed table: the file and the problem.
  Error Fail(std::string_view problem) const;

  std::string name_;
  std::span<const std::byte> bytes_;
  std::uint32_t shoff_ = 0;
  std::uint32_t sectionCount_ = 0;
};

// An object file read into memory, with the image of its bytes. Open
// answers the error (ObjectFault::kUnreadable) when the file cannot be read
// or is not an ELF32 big-endian file; the file itself is closed once it has
// been read.
class ElfFile {
 public:
  static Expected<ElfFile> Open(const std::string& path);
  // As Open, but a path that leads to no file answers no file instead of
  // an error (FileBytes::ReadIfPresent); one that is there and does not
  // open is unreadable.
  static Expected<std::optional<ElfFile>> OpenIfPresent(const std::string& path);
  // As OpenIfPresent, for the file name in directory, whose path is path:
  // the file keeps it as the name of its image.
  static Expected<std::optional<ElfFile>> OpenIfPresent(const OpenDirectory& directory,
                                                        const std::string& name, std::string path);

  const ElfImage& image() const { return image_; }
  // The path the file was opened by, taken from its image, which names no
  // file any more.
  std::string TakePath() && { return std::move(image_).TakeName(); }
  // The file as its fstat told it, and its owner.
  FileIdentity identity() const { return bytes_.identity(); }
  std::uint32_t owner() const { return bytes_.owner(); }

 private:
  ElfFile(FileBytes bytes, ElfImage image) : bytes_(std::move(bytes)), image_(std::move(image)) {}
  static Expected<ElfFile> Parse(std::string path, FileBytes bytes);
  static Expected<std::optional<ElfFile>> ParseIfPresent(std::string path,
                                                         Expected<std::optional<FileBytes>> bytes);

  FileBytes bytes_;  // the image looks at these; they do not move with the object
  ElfImage image_;
};

}  // namespace objinfo
}  // namespace quarvel
