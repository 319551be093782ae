/*
 * Turns the bytes of an object file into checked views of its sections, texts and symbols. ElfFile
 * loads the file, has ElfImage::Parse validate the ELF header and the extent of the section header
 * table, then keeps bytes and image together, since the image only points into the bytes. Later
 * header reads lean on the section count accepted there, while section contents and the symbol
 * table are checked when they are asked for. Faults come back as errors that carry the file's
 * name.
 */
#include "objinfo/ElfImage.h"

#include <limits>

#include "objinfo/ObjectFault.h"

namespace quarvel {
inline namespace objinfo {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{0x7F, 'E', 'L', 'F'};

// True when size bytes at offset lie inside a file of fileSize bytes.
bool Inside(std::size_t fileSize, std::uint32_t offset, std::uint32_t size) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  // With fileSize 100 and offset 90, size 10 fits and 11 does not; offset 100 passes only with
  // size 0.
  return offset <= fileSize && size <= fileSize - offset;
}

// An SHT_NOBITS section has a size but occupies nothing in the file, so its offset and size must
// not be held against the file's length.
bool HasBytes(const Elf32_Shdr& header) {
  return header.sh_type != SHT_NULL && header.sh_type != SHT_NOBITS;
}

bool HasMagic(std::span<const std::byte> bytes) {
  if (bytes.size() < kMagic.size()) return false;
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (std::to_integer<std::uint8_t>(bytes[i]) != kMagic[i]) return false;
  }
  return true;
}

// The reason the header does not describe an ELF32 big-endian file with a
// section header table, or empty when it does.
std::string HeaderFault(std::span<const std::byte> bytes) {
  if (!HasMagic(bytes)) return "not an ELF file";
  // Must come before ReadStruct, which copies the whole header without a check of its own.
  if (bytes.size() < sizeof(Elf32_Ehdr)) return "ELF header extends past the end of the file";
  const auto header = ReadStruct<Elf32_Ehdr>(bytes, 0);
  if (header.e_ident[EI_CLASS] != ELFCLASS32) return "not a 32-bit (ELFCLASS32) ELF file";
  if (header.e_ident[EI_DATA] != ELFDATA2MSB) return "not a big-endian (ELFDATA2MSB) ELF file";
  // Headers are later found in steps of sizeof(Elf32_Shdr); with another entry size, each one
  // after the first would be read from the wrong place.
  if (header.e_shentsize != sizeof(Elf32_Shdr)) {
    return "section header entry size is " + std::to_string(header.e_shentsize) + ", not 40";
  }
  if (header.e_shoff == 0) return "no section header table";
  return {};
}

}  // namespace

Expected<ElfImage> ElfImage::Parse(std::string name, std::span<const std::byte> bytes) {
  // Holds name by reference, so name may be moved away only in the final return, after the last
  // possible refusal.
  auto refuse = [&name](std::string why) {
    return ObjectError(name, ObjectFault::kUnreadable, std::move(why));
  };
  if (std::string fault = HeaderFault(bytes); !fault.empty()) return refuse(std::move(fault));

  const auto header = ReadStruct<Elf32_Ehdr>(bytes, 0);
  const std::uint32_t shoff = header.e_shoff;
  const std::size_t size = bytes.size();
  // Room for one header is proven before the count is known, because section header 0 may have to
  // supply the count and the name table index. It also keeps size - shoff below from wrapping.
  if (!Inside(size, shoff, sizeof(Elf32_Shdr))) {
    return refuse("section header table extends past the end of the file");
  }
  std::uint32_t count = header.e_shnum;
  if (count == 0) count = ReadStruct<Elf32_Shdr>(bytes, shoff).sh_size;
  if (count == 0) return refuse("no section headers");
  // Dividing avoids a product that could overflow. In a file of 1000 bytes with the table at 800,
  // 200 / 40 = 5 headers fit, so a count of 6 is refused.
  if (count > (size - shoff) / sizeof(Elf32_Shdr)) {
    return refuse("section header table extends past the end of the file");
  }
  // e_shstrndx is not used to find the section-name table, but a header
  // that gives a table that cannot exist describes a broken file.
  std::uint32_t names = header.e_shstrndx;
  if (names == SHN_XINDEX) {
    names = ReadStruct<Elf32_Shdr>(bytes, shoff).sh_link;
    if (names == SHN_UNDEF) {
      return refuse("section-name table index is SHN_XINDEX, but section header 0 gives none");
    }
  }
  if (names >= count) {
    return refuse("section-name table index " + std::to_string(names) + " does not exist");
  }
  return ElfImage(std::move(name), bytes, shoff, count);
}

// Does not check index: callers must keep it below sectionCount_, for which Parse proved the room.
Elf32_Shdr ElfImage::RawSectionHeader(std::uint32_t index) const {
  return ReadStruct<Elf32_Shdr>(bytes_, shoff_ + std::size_t{index} * sizeof(Elf32_Shdr));
}

std::optional<std::span<const std::byte>> ElfImage::SectionBytes(const Elf32_Shdr& header) const {
  if (!HasBytes(header) || !Inside(bytes_.size(), header.sh_offset, header.sh_size)) {
    return std::nullopt;
  }
  return bytes_.subspan(header.sh_offset, header.sh_size);
}

std::optional<Elf32_Shdr> ElfImage::GetSectionHeader(std::uint32_t index) const {
  if (index >= sectionCount_) return std::nullopt;
  const Elf32_Shdr header = RawSectionHeader(index);
  // A header without file bytes is still returned, so a caller that gets one may yet get none from
  // SectionText.
  if (HasBytes(header) && !SectionBytes(header)) return std::nullopt;
  return header;
}

// The text points into the image's bytes and holds only as long as they do.
std::optional<std::string_view> ElfImage::SectionText(const Elf32_Shdr& header) const {
  const auto data = SectionBytes(header);
  if (!data) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
}

// With a table of the bytes 0, 'a', 'b', 0, offset 1 gives "ab", offset 2 gives "b", offset 3
// gives an empty text and offset 4 gives none.
std::optional<std::string_view> ElfImage::TextAt(std::string_view table, std::uint32_t offset) {
  if (offset >= table.size()) return std::nullopt;
  const auto end = table.find('\0', offset);
  if (end == std::string_view::npos) return std::nullopt;
  return table.substr(offset, end - offset);
}

bool ElfImage::IsTextAt(std::string_view table, std::uint32_t offset, std::string_view text) {
  // The strict comparison leaves room for the zero byte after the text, so the last index stays
  // inside the table.
  return offset < table.size() && table.size() - offset > text.size() &&
         table.substr(offset, text.size()) == text && table[offset + text.size()] == '\0';
}

// Takes the first SHT_SYMTAB section, starting past the reserved header 0. Raw headers are used,
// so the ranges of both tables are checked here; WalkSymbols then reads entries without further
// range checks.
Expected<ElfImage::SymbolTable> ElfImage::FindSymbolTable() const {
  std::uint32_t index = 1;
  while (index < sectionCount_ && RawSectionHeader(index).sh_type != SHT_SYMTAB) ++index;
  if (index >= sectionCount_) return SymbolTable{};

  const Elf32_Shdr symtab = RawSectionHeader(index);
  if (symtab.sh_entsize != sizeof(Elf32_Sym)) {
    return Fail("symbol table entry size is " + std::to_string(symtab.sh_entsize) + ", not 16");
  }
  // A remainder would mean a cut-off last entry: a size of 40 holds two entries and 8 stray bytes.
  if (symtab.sh_size % sizeof(Elf32_Sym) != 0) {
    return Fail("symbol table size " + std::to_string(symtab.sh_size) + " is not a multiple of 16");
  }
  if (!Inside(bytes_.size(), symtab.sh_offset, symtab.sh_size)) {
    return Fail("symbol table extends past the end of the file");
  }
  const std::uint32_t link = symtab.sh_link;
  if (link >= sectionCount_) {
    return Fail("symbol table links to section " + std::to_string(link) + ", which does not exist");
  }
  const Elf32_Shdr strtab = RawSectionHeader(link);
  if (strtab.sh_type != SHT_STRTAB) {
    return Fail("string table of the symbol table (section " + std::to_string(link) +
                ") is not of type SHT_STRTAB");
  }
  const auto strings = SectionBytes(strtab);
  if (!strings) return Fail("string table of the symbol table extends past the end of the file");
  const std::string_view text(reinterpret_cast<const char*>(strings->data()), strings->size());
  // SymbolName builds its view from a bare pointer and relies on this last zero to stop. An empty
  // table may pass, because WalkSymbols then refuses every name offset but 0.
  if (!text.empty() && text.back() != '\0') {
    return Fail("string table of the symbol table does not end in a zero byte");
  }
  return SymbolTable{bytes_.subspan(symtab.sh_offset, symtab.sh_size),
                     static_cast<std::uint32_t>(symtab.sh_size / sizeof(Elf32_Sym)), text};
}

Error ElfImage::NameOutside(std::uint32_t index) const {
  return Fail("name of symbol " + std::to_string(index) + " lies outside the string table");
}

Error ElfImage::ExtendedSectionIndex(std::uint32_t index) const {
  return Fail("symbol " + std::to_string(index) +
              " has an extended section index (SHN_XINDEX), which is not supported");
}

Error ElfImage::NoSuchSection(std::uint32_t index, std::uint16_t section) const {
  return Fail("symbol " + std::to_string(index) + " lies in section " + std::to_string(section) +
              ", which does not exist");
}

// Callers pass temporary strings, so the problem is copied into the error before they are gone.
Error ElfImage::Fail(std::string_view problem) const {
  return ObjectError(name_, ObjectFault::kSymbolTable, std::string(problem));
}

namespace {

// Offsets of an ELF32 file are 32-bit: nothing beyond 4 GiB can be used.
constexpr std::uint64_t kElf32Limit = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kTooLarge = "too large for an ELF32 file";

Error Unreadable(const std::string& path, Error error) {
  return ObjectError(path, ObjectFault::kUnreadable, std::move(error.message));
}

}  // namespace

// The image is made before the bytes are moved into the ElfFile; its span stays valid because the
// buffer does not move with its owner.
Expected<ElfFile> ElfFile::Parse(std::string path, FileBytes bytes) {
  Expected<ElfImage> image = ElfImage::Parse(std::move(path), bytes.bytes());
  if (!image) return std::move(image.error());
  return ElfFile(std::move(bytes), std::move(*image));
}

Expected<ElfFile> ElfFile::Open(const std::string& path) {
  Expected<FileBytes> bytes = FileBytes::Read(path, kElf32Limit, kTooLarge);
  if (!bytes) return Unreadable(path, std::move(bytes.error()));
  return Parse(path, std::move(*bytes));
}

Expected<std::optional<ElfFile>> ElfFile::OpenIfPresent(const std::string& path) {
  return ParseIfPresent(path, FileBytes::ReadIfPresent(path, kElf32Limit, kTooLarge));
}

Expected<std::optional<ElfFile>> ElfFile::OpenIfPresent(const OpenDirectory& directory,
                                                        const std::string& name, std::string path) {
  // The read uses path, so it is finished before the next statement moves path away.
  Expected<std::optional<FileBytes>> bytes =
      FileBytes::ReadIfPresent(directory, name, path, kElf32Limit, kTooLarge);
  return ParseIfPresent(std::move(path), std::move(bytes));
}

// Keeps three outcomes apart: a failed read or a malformed file is an error, an absent file is a
// success holding an empty optional, and anything else is a parsed file.
Expected<std::optional<ElfFile>> ElfFile::ParseIfPresent(std::string path,
                                                         Expected<std::optional<FileBytes>> bytes) {
  if (!bytes) return Unreadable(path, std::move(bytes.error()));
  if (!*bytes) return std::optional<ElfFile>();
  Expected<ElfFile> file = Parse(std::move(path), std::move(**bytes));
  if (!file) return std::move(file.error());
  return std::optional<ElfFile>(std::move(*file));
}

}  // namespace objinfo
}  // namespace quarvel
