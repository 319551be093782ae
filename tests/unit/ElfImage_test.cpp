/*
 * Checks the ELF reader in two ways. Well-formed objects built by the fixture are read through
 * ElfImage and compared, section by section and symbol by symbol, with what readelf prints for the
 * same file. Damaged objects are made by taking a good file's bytes, applying one edit and reading
 * the result, either from disk through ReadObjectInfo or in memory through ElfImage::Parse and
 * WalkSymbols. The edits are values in tables, so a new kind of damage is a new row with its
 * expected outcome and wording.
 */
#include "objinfo/ElfImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "objinfo/ObjectFault.h"
#include "objinfo/ObjectInfo.h"
#include "objinfo/Problems.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

// The span borrows the string's bytes: the string must outlive it and must not be resized while
// the span is in use. A temporary string would leave it dangling.
std::span<const std::byte> Span(const std::string& bytes) {
  return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

// The zero-terminated text at offset in the bytes of section, read as the
// reader reads a name: the section's header, its bytes as text, the text
// at the offset. None when the section has no bytes inside the file, the
// offset lies outside the section, or no zero ends the text before the
// section's end.
std::optional<std::string_view> StringAt(const ElfImage& image, std::uint32_t section,
                                         std::uint32_t offset) {
  // Each step answers none by itself, and the order matters: the offset means nothing until the
  // header has given the section's bytes.
  const auto header = image.GetSectionHeader(section);
  if (!header) return std::nullopt;
  const auto text = image.SectionText(*header);
  if (!text) return std::nullopt;
  return ElfImage::TextAt(*text, offset);
}

// ---------------------------------------------------------------------------
// The reader's view of assembled files against readelf's.

struct SectionView {
  std::string name;
  // The order of the members is the order of the braced lists that build a view, and the defaulted
  // comparison covers them all, so a new member must be filled on both sides, from readelf and
  // from the image.
  std::uint32_t type, offset, size, entsize;
  friend bool operator==(const SectionView&, const SectionView&) = default;
};

struct SymbolView {
  std::uint32_t value, size;
  unsigned type, bind;
  // Wider than the 16 bits of st_shndx; reserved values are kept as they stand in the file, so an
  // absolute symbol has 0xFFF1 here.
  std::uint32_t shndx;
  std::string name;  // for a symbol without a name, the section name readelf shows
  friend bool operator==(const SymbolView&, const SymbolView&) = default;
};

// Lets a failed comparison print the fields of a view in place of its raw bytes; googletest finds
// the operator by the type's namespace.
std::ostream& operator<<(std::ostream& os, const SectionView& s) {
  return os << s.name << " type " << s.type << " off " << s.offset << " size " << s.size << " es "
            << s.entsize;
}

std::ostream& operator<<(std::ostream& os, const SymbolView& s) {
  return os << s.name << " value " << s.value << " size " << s.size << " type " << s.type
            << " bind " << s.bind << " ndx " << s.shndx;
}

// The empty text is no number, which the search for a character other than a digit would not tell
// by itself.
bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Takes digits with or without a leading 0x, so "00012c" gives 300. A text that does not start
// with a hex digit makes stoul throw, which fails the test instead of passing a wrong value on.
std::uint32_t Hex(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// Lines "[Nr] Name Type Addr Off Size ES ..." of readelf -W -S; section 0
// has no name.
std::vector<SectionView> ReadelfSections(const std::string& text) {
  // Only the types the fixture's files are expected to have: at() below throws on another name, so
  // a new section type must be added here before its files can be compared.
  static const std::map<std::string, std::uint32_t> kTypes = {
      {"NULL", 0}, {"PROGBITS", 1}, {"SYMTAB", 2}, {"STRTAB", 3}, {"RELA", 4}, {"NOBITS", 8}};
  std::vector<SectionView> sections;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto open = line.find('[');
    const auto close = line.find(']');
    // Titles and the legend of flags around the table have no bracketed index and are passed over
    // here or by the number check below.
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string index = line.substr(open + 1, close - open - 1);
    // readelf pads the index, so "[ 1]" gives " 1" and then "1". If only blanks are there,
    // everything is erased and IsNumber refuses the empty text.
    index.erase(0, index.find_first_not_of(' '));
    // The heading line has "[Nr]" in the same place and stops here, before its words could be
    // looked up as a type.
    if (!IsNumber(index)) continue;
    std::istringstream fields(line.substr(close + 1));
    SectionView s{};
    std::string type, addr, off, size, es;
    // Reading a name for section 0 would take "NULL" as the name and shift each later field by
    // one.
    if (index != "0") fields >> s.name;
    fields >> type >> addr >> off >> size >> es;
    s.type = kTypes.at(type);
    // These three columns are hexadecimal. The address is read only to step over it.
    s.offset = Hex(off);
    s.size = Hex(size);
    s.entsize = Hex(es);
    sections.push_back(s);
  }
  return sections;
}

// Lines "Num: Value Size Type Bind Vis Ndx Name" of readelf -W -s.
std::vector<SymbolView> ReadelfSymbols(const std::string& text) {
  // As with the section types, a name that is not listed makes at() throw, so a symbol of a new
  // type or binding cannot slip by uncompared.
  static const std::map<std::string, unsigned> kTypes = {
      {"NOTYPE", 0}, {"OBJECT", 1}, {"FUNC", 2}, {"SECTION", 3}, {"FILE", 4}};
  static const std::map<std::string, unsigned> kBinds = {{"LOCAL", 0}, {"GLOBAL", 1}, {"WEAK", 2}};
  std::vector<SymbolView> symbols;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string num, value, size, type, bind, vis, ndx, name;
    fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name;
    // A symbol line starts with its number and a colon, as "12:". The heading starts with "Num:",
    // which has the colon but no number, and a blank line leaves num empty; the size is tested
    // first so that back() has a character to read.
    if (num.size() < 2 || num.back() != ':' || !IsNumber(num.substr(0, num.size() - 1))) continue;
    SymbolView s{};
    // The two columns differ in base: the value is hexadecimal and the size decimal, so a size of
    // 16 is sixteen bytes.
    s.value = Hex(value);
    s.size = static_cast<std::uint32_t>(std::stoul(size));
    s.type = kTypes.at(type);
    s.bind = kBinds.at(bind);
    // The words stand for the reserved indexes SHN_UNDEF and SHN_ABS; a plain index is decimal.
    // Another word, such as the one for common symbols, makes stoul throw.
    s.shndx = ndx == "UND"   ? 0
              : ndx == "ABS" ? 0xFFF1
                             : static_cast<std::uint32_t>(std::stoul(ndx));
    // Empty when the line ends after the index, as for symbol 0, since the last extraction then
    // leaves the string as it was.
    s.name = name;
    symbols.push_back(s);
  }
  return symbols;
}

TEST(ElfImage, SeesTheSectionsAndSymbolsThatReadelfSees) {
  test::ObjFixture fx;
  // 201 characters, used as a module name and inside a symbol name, to show that long names come
  // through whole.
  const std::string longName = "L" + std::string(200, 'x');
  // Many procedures and imports make the tables long. The i % 10 keeps each import key at twelve
  // digits: i = 13 gives "Imp13$000011132222".
  ModuleDescription many{.name = "Many", .key = "ABCDEF012345", .init = true, .procs = 300};
  for (int i = 0; i < 20; ++i)
    many.imports.push_back("Imp" + std::to_string(i) + "$0000111" + std::to_string(i % 10) +
                           "2222");
  const std::vector<ModuleDescription> modules = {
      {.name = "WholeStr",
       .key = "701FDB7ADB7A",
       .imports = {"SystemRTS$058B4E504E50"},
       .init = true,
       .term = true,
       .procs = 2,
       .calls = {"Str2$Assign"}},
      many,
      {.name = longName, .key = "000000000001", .term = true, .defs = {longName + "$Other"}},
      {.name = "Prog", .key = "123412341234", .undefs = {"Ext$Thing"}, .progbits = true},
  };
  for (const ModuleDescription& m : modules) {
    SCOPED_TRACE(m.name.substr(0, 20));
    // The modules share one file name, so each round must read the file and ask readelf about it
    // before the next round writes it again.
    const std::string path = fx.ModuleAs("m", m);
    const std::string bytes = test::ReadBytes(path);
    const auto image = ElfImage::Parse(path, Span(bytes));
    ASSERT_TRUE(image);
    // Taken from the header directly and not from the image, so that looking up the section names
    // does not lean on the code under test more than it has to.
    const std::uint32_t names = test::ElfBytes(bytes).Header().e_shstrndx;

    // -W keeps readelf from folding lines or cutting long names, and the parsers above need one
    // whole line for each entry.
    const auto expectedSections = ReadelfSections(fx.Readelf(path, {"-W", "-S"}));
    std::vector<SectionView> sections;
    for (std::uint32_t i = 0; i < image->SectionCount(); ++i) {
      const auto header = image->GetSectionHeader(i);
      ASSERT_TRUE(header) << "section " << i;
      const auto name = StringAt(*image, names, header->sh_name);
      ASSERT_TRUE(name) << "section " << i;
      sections.push_back({std::string(*name), header->sh_type, header->sh_offset, header->sh_size,
                          header->sh_entsize});
    }
    EXPECT_EQ(sections, expectedSections);
    // The index just past the last section must answer none; the loop above shows that those below
    // it answer a header.
    EXPECT_FALSE(image->GetSectionHeader(image->SectionCount()));

    std::vector<SymbolView> symbols;
    // The walk hands over the symbols in table order, so the two lists can be compared element by
    // element with no sorting.
    const Expected<void> walked =
        image->WalkSymbols([&](const Elf32_Sym& sym, std::optional<std::string_view> name) {
          // st_info packs two values: the low four bits are the type and the high four the
          // binding. For 0x12 the type is 2 (FUNC) and the binding 1 (GLOBAL).
          const unsigned type = sym.st_info & 0xF;
          // readelf shows a section symbol by its section's name.
          std::string shown;
          if (name) {
            shown = *name;
          } else if (type == 3) {
            // The sections were collected in index order above, so st_shndx picks the right one.
            // An index past them would throw.
            shown = sections.at(sym.st_shndx).name;
          }
          // A name offset of 0 means no name, which the walk must tell as none and not as an empty
          // text.
          EXPECT_EQ(name.has_value(), sym.st_name != 0);
          symbols.push_back({sym.st_value, sym.st_size, type,
                             static_cast<unsigned>(sym.st_info >> 4), sym.st_shndx, shown});
          return Expected<void>{};
        });
    EXPECT_TRUE(walked);
    EXPECT_EQ(symbols, ReadelfSymbols(fx.Readelf(path, {"-W", "-s"})));
    // Two empty lists would be equal too, so this makes sure there was something to compare.
    EXPECT_GT(symbols.size(), 5u);
  }
}

TEST(ElfImage, WalkEndsWithTheFirstErrorOfTheVisitor) {
  test::ObjFixture fx;
  const std::string bytes =
      test::ReadBytes(fx.Module({.name = "W", .key = "123412341234", .procs = 9}));
  const auto image = ElfImage::Parse("W.o", Span(bytes));
  ASSERT_TRUE(image);
  int visited = 0;
  const Expected<void> walked =
      image->WalkSymbols([&](const Elf32_Sym&, std::optional<std::string_view>) -> Expected<void> {
        // The first two symbols are accepted and the third is refused. That visited is still 3 at
        // the end shows that the walk called the visitor no more after the error, and the text
        // shows that the error came back unchanged.
        if (++visited < 3) return {};
        return Error{"W.o", "symbol " + std::to_string(visited)};
      });
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().Text(), "W.o: symbol 3");
  EXPECT_EQ(visited, 3);
}

TEST(ElfImage, SectionTextsGiveOnlyTerminatedTextsInsideTheSection) {
  test::ObjFixture fx;
  test::ElfBytes elf(
      test::ReadBytes(fx.Module({.name = "S", .key = "123412341234", .init = true})));
  // These indexes, the size and the name offset are taken from the good file and stay right below,
  // because the one edit changes a byte of the names and no header.
  const std::uint32_t strtab = elf.SectionIndex(".strtab");
  const std::uint32_t bss = elf.SectionIndex(".bss");
  const std::uint32_t size = elf.Section(strtab).sh_size;
  const std::uint32_t initName = elf.Symbol(elf.SymbolIndex("S$_init")).st_name;
  {
    // The block ends this image before the byte is changed; the checks after it use an image
    // parsed from the edited bytes.
    const auto image = ElfImage::Parse("S.o", Span(elf.bytes()));
    ASSERT_TRUE(image);
    EXPECT_EQ(StringAt(*image, strtab, initName), "S$_init");
    // An offset may point into the middle of a text: two bytes on, past "S$", the rest is itself a
    // terminated text.
    EXPECT_EQ(StringAt(*image, strtab, initName + 2), "_init");
    // The last byte is the final zero, so the text there is empty but present. One byte on, the
    // offset is outside and the answer is none.
    EXPECT_EQ(StringAt(*image, strtab, size - 1), "");
    EXPECT_FALSE(StringAt(*image, strtab, size));
    EXPECT_FALSE(StringAt(*image, strtab, 0xFFFFFFFF));
    EXPECT_FALSE(StringAt(*image, bss, 0));  // no bytes
    // The first index with no section: the missing header gives none before any offset is looked
    // at.
    EXPECT_FALSE(StringAt(*image, image->SectionCount(), 0));
  }
  // Without the final zero the last text has no end.
  elf.bytes()[elf.Section(strtab).sh_offset + size - 1] = 'x';
  const auto image = ElfImage::Parse("S.o", Span(elf.bytes()));
  ASSERT_TRUE(image);
  // The edited byte was the only terminator left for this offset, so there is no text now, while a
  // text that ends earlier is still found.
  EXPECT_FALSE(StringAt(*image, strtab, size - 1));
  EXPECT_EQ(StringAt(*image, strtab, initName), "S$_init");
}

TEST(ElfImage, IsTextAtAnswersAsTextAtCompared) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zeros inside the literal; a plain literal would end at the first one
  // and give an empty view. The texts start at 1, 9, 18 and 28, and the view is 32 bytes long, so
  // the final "Mod2" has no zero after it, and 32 is the first offset outside.
  const std::string_view table = "\0Mod2Key\0Mod2KeyX\0.shstrtab\0Mod2"sv;
  // Eight bytes, the name running up to the end: a match must not be reported merely because the
  // characters agree.
  const std::string_view unterminated = "\0Mod2Key"sv;
  struct Case {
    std::string_view table;
    std::uint32_t offset;
    std::string_view text;
  };
  // Among the rows are a start in the middle of a text (2), a text that is only a prefix of the
  // one in the table ("Mod2" at 1), one that is longer in the table ("Mod2Key" at 9), and the
  // zeros themselves, where the empty text matches.
  const std::vector<Case> cases{
      {table, 1, "Mod2Key"},
      {table, 9, "Mod2Key"},
      {table, 9, "Mod2KeyX"},
      {table, 2, "od2Key"},
      {table, 1, "Mod2"},
      {table, 0, ""},
      {table, 8, ""},
      {table, 18, ".shstrtab"},
      {table, 28, "Mod2"},
      {table, 32, ""},
      {table, 33, ""},
      {table, 1000, "Mod2Key"},
      {unterminated, 1, "Mod2Key"},
      {unterminated, 8, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> text = ElfImage::TextAt(c.table, c.offset);
    // TextAt gives the expected answer. No text at the offset counts as no match, even when the
    // text asked for is empty, as at offset 32.
    EXPECT_EQ(ElfImage::IsTextAt(c.table, c.offset, c.text), text && *text == c.text)
        << "offset " << c.offset << ", text \"" << c.text << "\"";
  }
  // The loop compares two functions with each other and would pass if both were wrong in the same
  // way, so three answers are also fixed here.
  EXPECT_TRUE(ElfImage::IsTextAt(table, 1, "Mod2Key"));
  EXPECT_FALSE(ElfImage::IsTextAt(table, 9, "Mod2Key"));
  EXPECT_FALSE(ElfImage::IsTextAt(unterminated, 1, "Mod2Key"));
}

TEST(ElfImage, ZeroSectionCountTakesTheCountFromSectionHeaderZero) {
  test::ObjFixture fx;
  const std::string path = fx.Module({.name = "X", .key = "123412341234"});
  test::ElfBytes elf(test::ReadBytes(path));
  // The count and the key section's index come from the unedited file, so they can serve as the
  // expected values after the header is changed.
  const std::uint32_t count = elf.Header().e_shnum;
  const std::uint32_t mod2key = elf.SectionIndex("Mod2Key");
  Elf32_Ehdr header = elf.Header();
  // In ELF a count of 0 in the header means that the real count is in sh_size of section header 0,
  // which is how files with too many sections for the 16-bit field are written. Here the count is
  // small, and only its place changes.
  header.e_shnum = 0;
  elf.SetHeader(header);
  Elf32_Shdr zero = elf.Section(0);
  zero.sh_size = count;
  elf.SetSection(0, zero);
  const auto image = ElfImage::Parse(path, Span(elf.bytes()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->SectionCount(), count);
  // The search for the key section must go by the same count; with the header's 0 it would meet no
  // section at all.
  const Expected<std::uint32_t> keySection = FindKeySection(*image);
  ASSERT_TRUE(keySection);
  EXPECT_EQ(*keySection, mod2key);
}

// A section's bytes lie inside the file up to its last byte: one that ends
// at the end of the file is read, one that ends a byte beyond it is not.
TEST(ElfImage, ASectionEndsAtTheEndOfTheFileAndNotOneBytePast) {
  test::ObjFixture fx;
  const std::string path = fx.Module({.name = "E", .key = "123412341234", .procs = 2});
  const std::string bytes = test::ReadBytes(path);
  const test::ElfBytes original(bytes);
  const std::uint32_t text = original.SectionIndex(".text");
  const auto fileSize = static_cast<std::uint32_t>(bytes.size());
  // With .text at offset 100 of a 1000-byte file, the size becomes 900, which ends exactly at byte
  // 1000, and then 901, which needs one byte more.
  for (const std::uint32_t past : {0u, 1u}) {
    SCOPED_TRACE(past == 0 ? "ending at the end of the file" : "ending one byte past it");
    // A fresh copy for each round, so that the second size is not set on top of the first edit.
    test::ElfBytes elf = original;
    Elf32_Shdr header = elf.Section(text);
    header.sh_size = fileSize - header.sh_offset + past;
    elf.SetSection(text, header);
    const auto image = ElfImage::Parse(path, Span(elf.bytes()));
    // The file opens in both rounds: a section's range is judged when its header is asked for, not
    // by Parse.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetSectionHeader(text).has_value(), past == 0);
  }
}

// ---------------------------------------------------------------------------
// Malformed files: each is a missing object (the file does not open as an
// ELF file) or a malformed one, whose failure names the file, and never
// reads outside the file.

// What ReadObjectInfo answers for module in dir: the problem, or none when
// the module was read.
std::optional<Problem> RunAccess(const std::string& dir, const std::string& module) {
  // The search path has this one directory, so the answer can come from no other place. The error
  // is moved out of read, which must not be used after that.
  Expected<ObjectRead> read = ReadObjectInfo(std::vector<std::string>{dir}, module);
  if (read) return std::nullopt;
  return ProblemOf(module, "", std::move(read.error()));
}

// Puts the values into an expected message: with section 5, "section %n extends" becomes "section
// 5 extends".
std::string Expand(std::string text, const std::string& path, std::uint32_t section,
                   std::uint32_t symbol) {
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"%f", path}, {"%n", std::to_string(section)}, {"%y", std::to_string(symbol)}}) {
    // The search goes on from the start of the value just put in, not after it, so no value may
    // contain its own marker or the loop would not end.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// The three outcomes map to the types of Problem: MissingObject with a reason, MalformedObject
// with its wording, and NoKeyInfo.
enum class Expect { kCantOpen, kStop, kNoKeyInfo };

using Edit = std::function<void(test::ElfBytes&)>;

struct MalformedCase {
  std::string what;
  // Empty when the messages have no %n. A message with %n needs it, or the expected text would
  // name section 0.
  std::string section;  // the section edited, for %n
  // Runs on a copy of the good file's bytes, so edits of different cases never add up.
  Edit edit;
  Expect expect;
  // Left empty for the other two outcomes, which do not look at it.
  std::string stop;  // the stop's exact message (%f file, %n section index, %y symbol index)
  // For a file that does not open, this is the whole reason, compared without the file name in
  // front.
  std::string note;  // "%f: note" on the error output
};

// Wraps a change of the file header in the reading and writing back it needs. The change is
// captured by value, because the edit is kept in a table and runs long after this call has
// returned.
template <typename F>
Edit OnHeader(F change) {
  return [change](test::ElfBytes& elf) {
    Elf32_Ehdr header = elf.Header();
    change(header);
    elf.SetHeader(header);
  };
}

// The section is looked up by name before the change, so a change may spoil that very name. The
// header is written back afterwards, so the change must work on the header it is given: one set
// through elf for the same section would be overwritten. Elf is passed along for the file's size
// and bytes.
template <typename F>
Edit OnSection(std::string name, F change) {
  return [name, change](test::ElfBytes& elf) {
    const std::uint32_t index = elf.SectionIndex(name);
    Elf32_Shdr header = elf.Section(index);
    change(header, elf);
    elf.SetSection(index, header);
  };
}

// Works as OnSection does, on a symbol: its index is found first, so that the change may point
// st_name anywhere.
template <typename F>
Edit OnSymbol(std::string name, F change) {
  return [name, change](test::ElfBytes& elf) {
    const std::uint32_t index = elf.SymbolIndex(name);
    Elf32_Sym symbol = elf.Symbol(index);
    change(symbol, elf);
    elf.SetSymbol(index, symbol);
  };
}

// The name and the key that the fixture below gives its module, joined by a dollar sign. The three
// must be changed together, since edits find the symbol by this text.
const std::string kOwnKey = "Base$0ABC12341234";

// Moves the Mod2Key section to index at (above 0xFF00, where a section
// index in a symbol means a reserved one) in a new section header table of
// at + 1 entries at the end of the file, its count in section header 0,
// and gives the own key symbol that index.
Edit MoveKeySectionTo(std::uint16_t at) {
  return [at](test::ElfBytes& elf) {
    // The symbol is edited while the header still points at the old section table, through which
    // the symbol table is found.
    const std::uint32_t ownKey = elf.SymbolIndex(kOwnKey);
    Elf32_Sym symbol = elf.Symbol(ownKey);
    symbol.st_shndx = at;
    elf.SetSymbol(ownKey, symbol);
    const std::uint32_t key = elf.SectionIndex("Mod2Key");
    // For 0xFFF1 that is 65522 entries of 40 bytes, about 2.6 MB. The entries not filled below
    // stay zero, which is type SHT_NULL, an unused section.
    std::vector<Elf32_Shdr> table(std::size_t{at} + 1);
    for (std::uint32_t i = 0; i < elf.Header().e_shnum; ++i) table[i] = elf.Section(i);
    table[at] = table[key];
    // The old place is cleared so that the key section is in the table once, at its new index
    // only.
    table[key] = Elf32_Shdr{};
    // A count of 0xFF00 or more does not go in e_shnum by the rules of ELF; it is 0 there and the
    // count stands here.
    table[0].sh_size = static_cast<std::uint32_t>(table.size());
    Elf32_Ehdr header = elf.Header();
    // The offset is the file's present end, so it must be taken before the table is appended.
    header.e_shoff = static_cast<std::uint32_t>(elf.bytes().size());
    header.e_shnum = 0;
    elf.SetHeader(header);
    elf.bytes().append(reinterpret_cast<const char*>(table.data()),
                       table.size() * sizeof(Elf32_Shdr));
  };
}

std::vector<MalformedCase> MalformedCases() {
  using S = Elf32_Shdr;
  using B = test::ElfBytes;
  // Called when an edit runs, not when the table is built, since no file is at hand yet at that
  // point. The edits copy it.
  const auto size = [](B& elf) { return static_cast<std::uint32_t>(elf.bytes().size()); };
  return {
      {"empty file", "", [](B& e) { e.bytes().clear(); }, Expect::kCantOpen, "", "not an ELF file"},
      {"not ELF", "", [](B& e) { e.bytes()[1] = 'X'; }, Expect::kCantOpen, "", "not an ELF file"},
      {"only the magic", "", [](B& e) { e.bytes().resize(4); }, Expect::kCantOpen, "",
       "ELF header extends past the end of the file"},
      {"ELF64", "", OnHeader([](Elf32_Ehdr& h) { h.e_ident[EI_CLASS] = 2; }), Expect::kCantOpen, "",
       "not a 32-bit (ELFCLASS32) ELF file"},
      {"little-endian", "", OnHeader([](Elf32_Ehdr& h) { h.e_ident[EI_DATA] = 1; }),
       Expect::kCantOpen, "", "not a big-endian (ELFDATA2MSB) ELF file"},
      {"section header entry size 32", "", OnHeader([](Elf32_Ehdr& h) { h.e_shentsize = 32; }),
       Expect::kCantOpen, "", "section header entry size is 32, not 40"},
      {"no section header table", "", OnHeader([](Elf32_Ehdr& h) { h.e_shoff = 0; }),
       Expect::kCantOpen, "", "no section header table"},
      {"section header table at the end", "",
       [size](B& e) {
         // An offset equal to the file's size is the first one with no byte behind it, so not even
         // one entry fits.
         Elf32_Ehdr h = e.Header();
         h.e_shoff = size(e);
         e.SetHeader(h);
       },
       Expect::kCantOpen, "", "section header table extends past the end of the file"},
      {"section header table near 4 GiB", "",
       OnHeader([](Elf32_Ehdr& h) { h.e_shoff = 0xFFFFFFF0; }), Expect::kCantOpen, "",
       "section header table extends past the end of the file"},
      {"e_shnum 65535", "", OnHeader([](Elf32_Ehdr& h) { h.e_shnum = 65535; }), Expect::kCantOpen,
       "", "section header table extends past the end of the file"},
      {"e_shnum one too many", "",
       OnHeader([](Elf32_Ehdr& h) { h.e_shnum = static_cast<std::uint16_t>(h.e_shnum + 1); }),
       Expect::kCantOpen, "", "section header table extends past the end of the file"},
      {"e_shnum 0 and no count in section 0", "", OnHeader([](Elf32_Ehdr& h) { h.e_shnum = 0; }),
       Expect::kCantOpen, "", "no section headers"},
      // e_shstrndx SHN_UNDEF: the header names no table, so the count alone
      // keeps the scan from the names.
      {"e_shnum too small to reach the names", "", OnHeader([](Elf32_Ehdr& h) {
         h.e_shnum = 3;
         h.e_shstrndx = SHN_UNDEF;
       }),
       Expect::kStop, ".shstrtab not found", "no string table names itself \".shstrtab\""},
      {"code section beyond the file", ".text",
       OnSection(".text", [size](S& s, B& e) { s.sh_offset = size(e); }), Expect::kStop,
       "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"code section of 4 GiB", ".text", OnSection(".text", [](S& s, B&) { s.sh_size = ~0u; }),
       Expect::kStop, "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"section names beyond the file", ".shstrtab",
       OnSection(".shstrtab", [](S& s, B&) { s.sh_offset = 0xFFFFFF00; }), Expect::kStop,
       "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"section-name table's own name outside it", "",
       OnSection(".shstrtab", [](S& s, B&) { s.sh_name = 0xFFFF; }), Expect::kStop,
       ".shstrtab not found", "no string table names itself \".shstrtab\""},
      {"section names without a zero byte", "",
       OnSection(".shstrtab",
                 [](S& s, B& e) {
                   // With each zero gone, the table's own name has no end and the table is not
                   // recognised. The next case takes only the last zero: the table is then
                   // recognised, and the refusal is about its missing end.
                   for (std::uint32_t i = 0; i < s.sh_size; ++i) {
                     char& c = e.bytes()[s.sh_offset + i];
                     if (c == '\0') c = 'x';
                   }
                 }),
       Expect::kStop, ".shstrtab not found", "no string table names itself \".shstrtab\""},
      {"section names without a final zero", ".shstrtab",
       OnSection(".shstrtab", [](S& s, B& e) { e.bytes()[s.sh_offset + s.sh_size - 1] = 'x'; }),
       Expect::kStop, "GetElfString FAIL",
       "the section-name table (section %n) does not end in a zero byte"},
      {"e_shstrndx SHN_XINDEX without an index in section 0", "",
       OnHeader([](Elf32_Ehdr& h) { h.e_shstrndx = SHN_XINDEX; }), Expect::kCantOpen, "",
       "section-name table index is SHN_XINDEX, but section header 0 gives none"},
      {"e_shstrndx SHN_XINDEX, section 0 giving no section", "",
       [](B& e) {
         // SHN_XINDEX in the header means that the real index is in sh_link of section header 0.
         // The case before leaves that link as it was; here it holds 70000, more than 16 bits
         // could, and no such section is there.
         Elf32_Ehdr h = e.Header();
         h.e_shstrndx = SHN_XINDEX;
         e.SetHeader(h);
         Elf32_Shdr zero = e.Section(0);
         zero.sh_link = 70000;
         e.SetSection(0, zero);
       },
       Expect::kCantOpen, "", "section-name table index 70000 does not exist"},
      {"e_shstrndx past the sections", "", OnHeader([](Elf32_Ehdr& h) { h.e_shstrndx = 200; }),
       Expect::kCantOpen, "", "section-name table index 200 does not exist"},
      {"name of Mod2Key outside the section names", "Mod2Key",
       OnSection("Mod2Key", [](S& s, B&) { s.sh_name = 0x10000; }), Expect::kStop,
       "GetElfString FAIL", "the name of section %n is no text of the section-name table"},
      {"name of .bss outside the section names", ".bss",
       OnSection(".bss", [](S& s, B&) { s.sh_name = ~0u; }), Expect::kStop, "GetElfString FAIL",
       "the name of section %n is no text of the section-name table"},
      {"Mod2Key of type PROGBITS", "", OnSection("Mod2Key", [](S& s, B&) { s.sh_type = 1; }),
       Expect::kStop, "%f -> No section \"Mod2Key\" in obj file",
       "its Mod2Key section is of type SHT_PROGBITS"},
      {"symbol table past the end", ".symtab",
       OnSection(".symtab", [size](S& s, B& e) { s.sh_offset = size(e) - 8; }), Expect::kStop,
       "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"symbol table of nearly 4 GiB", ".symtab",
       OnSection(".symtab", [](S& s, B&) { s.sh_size = 0xFFFFFFF0; }), Expect::kStop,
       "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"symbol table size not a multiple of 16", "",
       OnSection(".symtab", [](S& s, B&) { s.sh_size = 100; }), Expect::kStop,
       "%f: symbol table size 100 is not a multiple of 16", ""},
      {"symbol entry size 12", "", OnSection(".symtab", [](S& s, B&) { s.sh_entsize = 12; }),
       Expect::kStop, "%f: symbol table entry size is 12, not 16", ""},
      {"symbol entry size 0", "", OnSection(".symtab", [](S& s, B&) { s.sh_entsize = 0; }),
       Expect::kStop, "%f: symbol table entry size is 0, not 16", ""},
      {"symbol table linked to no section", "",
       OnSection(".symtab", [](S& s, B&) { s.sh_link = 999; }), Expect::kStop,
       "%f: symbol table links to section 999, which does not exist", ""},
      {"symbol table linked to section 0", "",
       OnSection(".symtab", [](S& s, B&) { s.sh_link = 0; }), Expect::kStop,
       "%f: string table of the symbol table (section 0) is not of type SHT_STRTAB", ""},
      {"symbol table linked to itself", ".symtab",
       OnSection(".symtab", [](S& s, B& e) { s.sh_link = e.SectionIndex(".symtab"); }),
       Expect::kStop, "%f: string table of the symbol table (section %n) is not of type SHT_STRTAB",
       ""},
      {"symbol names past the end", ".strtab",
       OnSection(".strtab", [size](S& s, B& e) { s.sh_offset = size(e) - 1; }), Expect::kStop,
       "GetSectionHeader FAIL", "section %n extends past the end of the file"},
      {"symbol names without a final zero", "",
       OnSection(".strtab", [](S& s, B& e) { e.bytes()[s.sh_offset + s.sh_size - 1] = 'x'; }),
       Expect::kStop, "%f: string table of the symbol table does not end in a zero byte", ""},
      {"symbol name offset far outside", "",
       OnSymbol(kOwnKey, [](Elf32_Sym& sym, B&) { sym.st_name = ~0u; }), Expect::kStop,
       "%f: name of symbol %y lies outside the string table", ""},
      {"symbol name offset just past the names", "",
       OnSymbol(kOwnKey, [](Elf32_Sym& sym,
                            B& e) { sym.st_name = e.Section(e.SectionIndex(".strtab")).sh_size; }),
       Expect::kStop, "%f: name of symbol %y lies outside the string table", ""},
      {"symbol with an extended section index", "",
       OnSymbol(kOwnKey, [](Elf32_Sym& sym, B&) { sym.st_shndx = SHN_XINDEX; }), Expect::kStop,
       "%f: symbol %y has an extended section index (SHN_XINDEX), which is not supported", ""},
      {"no symbol table at all", "", OnSection(".symtab", [](S& s, B&) { s.sh_type = 1; }),
       Expect::kNoKeyInfo, "", ""},
      {"symbol in a section that does not exist", "",
       OnSymbol(kOwnKey, [](Elf32_Sym& sym, B&) { sym.st_shndx = SHN_LORESERVE - 1; }),
       Expect::kStop, "%f: symbol %y lies in section 65279, which does not exist", ""},
      {"an import key symbol in the key section", "",
       OnSymbol("SystemRTS$058B4E504E50",
                [](Elf32_Sym& sym, B& e) {
                  // Puts a second key symbol beside the module's own one. The cast is needed
                  // because st_shndx has 16 bits, and the small index of the section fits.
                  sym.st_shndx = static_cast<std::uint16_t>(e.SectionIndex("Mod2Key"));
                }),
       Expect::kStop, "More than one own key symbol in KeySection",
       "its Mod2Key section holds the key symbol \"SystemRTS$058B4E504E50\" besides the own key "
       "symbol \"" +
           kOwnKey + "\""},
      {"key section at a reserved index", "", MoveKeySectionTo(0xFFF1), Expect::kStop,
       "Mod2Key section index out of range",
       "its Mod2Key section has the index 65521, which symbols can name only by an extended "
       "section index"},
      {"for another machine", "", OnHeader([](Elf32_Ehdr& h) { h.e_machine = 62; }), Expect::kStop,
       "Not a PowerPC relocatable obj file",
       "e_machine is 62, not 20 (EM_PPC): an object file for another machine"},
      {"a linked program", "", OnHeader([](Elf32_Ehdr& h) { h.e_type = 2; }), Expect::kStop,
       "Not a PowerPC relocatable obj file",
       "e_type is 2 (ET_EXEC), not 1 (ET_REL): not a relocatable object file"},
      {"a shared object", "", OnHeader([](Elf32_Ehdr& h) { h.e_type = 3; }), Expect::kStop,
       "Not a PowerPC relocatable obj file", "e_type is 3 (ET_DYN), not 1 (ET_REL)"},
      {"a type beyond the named ones", "", OnHeader([](Elf32_Ehdr& h) { h.e_type = 0xFE00; }),
       Expect::kStop, "Not a PowerPC relocatable obj file", "e_type is 65024, not 1 (ET_REL)"},
  };
}

// Gives each test its own directory with one good object, Base.o, and that object's bytes. Tests
// overwrite the file at path as they like and start each edit from original, which they leave
// alone.
class MalformedFiles : public ::testing::Test {
 protected:
  MalformedFiles()
      : path(fx.Module({.name = "Base",
                        .key = "0ABC12341234",
                        .imports = {"SystemRTS$058B4E504E50"},
                        .init = true,
                        .term = true,
                        .procs = 2})),
        original(test::ReadBytes(path)) {}

  // Checks that the file at path did not open; answers why.
  static std::string ExpectCantOpen(const std::optional<Problem>& problem,
                                    const std::string& path) {
    // No problem and a problem of another type both end up as a null pointer, so the one check
    // below covers the two.
    const auto* missing = problem ? std::get_if<MissingObject>(&*problem) : nullptr;
    if (missing == nullptr) {
      // The fatal ASSERT macros return without a value and cannot be used in a function that
      // answers a string, so the failure is added by hand and an empty reason returned.
      ADD_FAILURE() << "no missing object";
      return {};
    }
    EXPECT_EQ(missing->fileName, path);
    return missing->reason;
  }

  // The order of these three is the order in which they are built: path needs the fixture, and
  // original reads the file at path.
  test::ObjFixture fx;
  std::string path;
  std::string original;
};

TEST_F(MalformedFiles, DoNotOpenOrAreRefusedNamingTheFile) {
  // Looked up in the good file, because an edit may leave the symbol without a name to find it by.
  const std::uint32_t ownKeySymbol = test::ElfBytes(original).SymbolIndex(kOwnKey);
  for (const auto& c : MalformedCases()) {
    SCOPED_TRACE(c.what);
    // Also from the good file, for the same reason. The 0 stands for no section and is not shown,
    // as such cases have no %n.
    const std::uint32_t section =
        c.section.empty() ? 0 : test::ElfBytes(original).SectionIndex(c.section);
    test::ElfBytes elf(original);
    c.edit(elf);
    // Written over the same path each time, so one expected file name serves all the cases.
    test::WriteBytes(path, elf.bytes());
    const std::optional<Problem> problem = RunAccess(fx.dir(), "Base");
    // Ends the whole test at the first damaged file that was read, since the checks below look
    // into the problem.
    ASSERT_TRUE(problem) << "the module was read";
    switch (c.expect) {
      case Expect::kCantOpen:
        EXPECT_EQ(ExpectCantOpen(problem, path), c.note);
        break;
      case Expect::kStop: {
        const auto* malformed = std::get_if<MalformedObject>(&*problem);
        // Fatal, because the pointer is dereferenced on the next lines.
        ASSERT_NE(malformed, nullptr) << "problem " << problem->index();
        EXPECT_EQ(malformed->fileName, path);
        const MalformedWording wording = Wording(*malformed);
        EXPECT_EQ(wording.headline, Expand(c.stop, path, section, ownKeySymbol));
        // An empty note stays empty and does not become the bare file name, so the emptiness check
        // below can tell the two apart.
        const std::string note =
            c.note.empty() ? "" : Expand("%f: " + c.note, path, section, ownKeySymbol);
        // Only the start is compared, so a note may say more after the expected words.
        EXPECT_EQ(wording.note.substr(0, note.size()), note);
        // An empty expected note is a prefix of anything, so without this line an unexpected note
        // would go unseen.
        EXPECT_EQ(wording.note.empty(), note.empty()) << wording.note;
        break;
      }
      case Expect::kNoKeyInfo:
        EXPECT_TRUE(std::holds_alternative<NoKeyInfo>(*problem)) << "problem " << problem->index();
        break;
    }
  }
}

// The section scan of FindKeySection meets sections outside the file first;
// the walk checks the symbol table and its names by itself all the same.
TEST_F(MalformedFiles, SymbolWalkStopsOnTablesOutsideTheFile) {
  using S = Elf32_Shdr;
  using B = test::ElfBytes;
  struct Case {
    std::string what;
    Edit edit;
    // The error's text after the file name, which the loop puts in front.
    std::string stop;
  };
  const std::vector<Case> cases = {
      {"symbol table past the end",
       OnSection(".symtab", [](S& s, B& e) { s.sh_offset = e.bytes().size() - 8; }),
       "symbol table extends past the end of the file"},
      {"symbol table of nearly 4 GiB",
       OnSection(".symtab", [](S& s, B&) { s.sh_size = 0xFFFFFFF0; }),
       "symbol table extends past the end of the file"},
      {"symbol table at 4 GiB", OnSection(".symtab", [](S& s, B&) { s.sh_offset = 0xFFFFFFF0; }),
       "symbol table extends past the end of the file"},
      {"symbol names past the end",
       OnSection(".strtab", [](S& s, B& e) { s.sh_offset = e.bytes().size() - 1; }),
       "string table of the symbol table extends past the end of the file"},
      {"symbol names of 4 GiB", OnSection(".strtab", [](S& s, B&) { s.sh_size = ~0u; }),
       "string table of the symbol table extends past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ElfBytes elf(original);
    c.edit(elf);
    // Nothing goes to disk here: the name is only what the errors are to begin with.
    const auto image = ElfImage::Parse("Base.o", Span(elf.bytes()));
    ASSERT_TRUE(image);
    // The visitor accepts each symbol, so a failure can come only from the walk's own checks.
    const Expected<void> walked = image->WalkSymbols(
        [](const Elf32_Sym&, std::optional<std::string_view>) { return Expected<void>{}; });
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.error().Text(), "Base.o: " + c.stop);
    // The kind of fault is checked besides the text, as callers can tell faults apart by it
    // without reading words.
    EXPECT_EQ(FaultOf(walked.error()), ObjectFault::kSymbolTable);
  }
}

TEST_F(MalformedFiles, TruncatedAnywhereDoNotOpen) {
  // Each proper prefix is tried, from the empty file to one byte short. This holds only for an
  // object that ends with its section header table: after a cut in bytes behind the table, the
  // file would still open.
  for (std::size_t size = 0; size < original.size(); ++size) {
    SCOPED_TRACE("truncated to " + std::to_string(size));
    // Cut from the original each time; path holds what the last round left.
    test::WriteBytes(path, original.substr(0, size));
    // The reason differs with the place of the cut, so it is not compared: what counts is a
    // missing object that names the file.
    ExpectCantOpen(RunAccess(fx.dir(), "Base"), path);
  }
}

TEST_F(MalformedFiles, DirectoryOrFifoUnderTheFileNameDoesNotOpen) {
  // The directory has the name that the object file of module Dir would have. The expected path is
  // joined without a separator, so dir() must end in a slash.
  const std::string dir = fx.Subdir("Dir.o");
  EXPECT_EQ(ExpectCantOpen(RunAccess(fx.dir(), "Dir"), fx.dir() + "Dir.o"), "is a directory");
  const std::string fifo = fx.dir() + "Pipe.o";
  // Nobody writes to this pipe, and a plain open for reading waits for a writer. A reader that
  // opened it in that way before looking at its type would hang here and not fail.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ExpectCantOpen(RunAccess(fx.dir(), "Pipe"), fifo), "not a regular file");
}

}  // namespace
}  // namespace quarvel
