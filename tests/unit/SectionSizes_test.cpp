/*
 * Checks how ReadSectionSizes sums the sections of an ELF object into text, data and bss. Each
 * test has the fixture write a real module, edits section headers in its bytes, writes the file
 * back and opens it through ElfFile, so the reader meets the changed headers as it would in any
 * object.
 */
#include "objinfo/SectionSizes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjFixture.h"

namespace quarvel {
namespace {

// These are the ELF section flags for allocated, executable and writable sections.
constexpr std::uint32_t kAlloc = 0x2;
constexpr std::uint32_t kExec = 0x4;
constexpr std::uint32_t kWrite = 0x1;
constexpr std::uint32_t kNote = 7;  // SHT_NOTE

// One section header edit: a size, and when not 0, flags and a type.
struct Edit {
  std::string section;
  std::uint32_t size;
  // With 0 the writer's value stays, so an edit cannot clear the flags. Another value replaces the
  // whole word: kExec alone takes the allocated flag from .text, which then counts nowhere.
  std::uint32_t flags = 0;
  std::uint32_t type = 0;
};

struct SizesCase {
  std::string what;
  std::vector<Edit> edits;
  std::uint64_t text, data, bss;
};

// The writer makes .text, .data, .bss, Mod2Key (an allocated NOBITS
// section), .rodata (the bodies' lines) and the sections that are not
// loaded; the edits give them sizes that lie inside the file.
const std::vector<SizesCase> kCases = {
    {"code is text, other loaded bits data (read-only data too), loaded NOBITS bss",
     {{".text", 0x40}, {".rodata", 0x0c}, {".data", 0x10}, {".bss", 0x100}, {"Mod2Key", 0}},
     0x40,
     0x1c,
     0x100},
    {"a loaded section is text by its executable flag, whatever its type",
     {{".text", 0x40}, {".rodata", 0x0c, kAlloc | kExec, SHT_PROGBITS}, {".bss", 8}},
     0x4c,
     0,
     8},
    {"sections that are not loaded count nowhere",
     {{".text", 0x40, kExec, SHT_PROGBITS}, {".rodata", 0x0c}, {".bss", 0x20, kWrite, SHT_NOBITS}},
     0,
     0x0c,
     0},
    {"a loaded section of another type (a note) is no data",
     {{".text", 0x40}, {".rodata", 0x0c, kAlloc, kNote}, {"Mod2Key", 4}},
     0x40,
     0,
     4},
};

// Sections without an edit still count, so the sums rely on the writer's sizes for them too. In
// the first case .rodata and .data give 0x0c + 0x10 = 0x1c of data; in the second the executable
// .rodata moves to text, 0x40 + 0x0c = 0x4c.
TEST(SectionSizes, LoadedSectionsCountAsTextDataAndBssByFlagsAndType) {
  test::ObjFixture fixture;
  for (const SizesCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = fixture.Module(
        {.name = "M", .key = "0123456789AB", .init = true, .term = true, .procs = 3});
    test::ElfBytes bytes(test::ReadBytes(path));
    for (const Edit& edit : c.edits) {
      const std::uint32_t index = bytes.SectionIndex(edit.section);
      // The header is a copy, so the edit reaches the file only through SetSection and the
      // WriteBytes after the loop.
      Elf32_Shdr header = bytes.Section(index);
      header.sh_size = edit.size;
      if (edit.flags != 0) header.sh_flags = edit.flags;
      if (edit.type != 0) header.sh_type = edit.type;
      bytes.SetSection(index, header);
    }
    test::WriteBytes(path, bytes.bytes());
    const Expected<ElfFile> file = ElfFile::Open(path);
    ASSERT_TRUE(file);
    const Expected<SectionSizes> sizes = ReadSectionSizes(file->image());
    ASSERT_TRUE(sizes) << sizes.error().Text();
    EXPECT_EQ(sizes->text, c.text);
    EXPECT_EQ(sizes->data, c.data);
    EXPECT_EQ(sizes->bss, c.bss);
    EXPECT_EQ(sizes->Total(), c.text + c.data + c.bss);
  }
}

TEST(SectionSizes, ALoadedSectionPastTheEndOfTheFileIsAnErrorOfTheFile) {
  test::ObjFixture fixture;
  const std::string path = fixture.Module({.name = "M", .key = "0123456789AB", .init = true});
  test::ElfBytes bytes(test::ReadBytes(path));
  const std::uint32_t index = bytes.SectionIndex(".rodata");
  Elf32_Shdr header = bytes.Section(index);
  // The section now starts two bytes before the end, so its content no longer fits. Opening the
  // file still succeeds, and it is ReadSectionSizes that reports the section by its index.
  header.sh_offset = static_cast<std::uint32_t>(bytes.bytes().size() - 2);
  bytes.SetSection(index, header);
  test::WriteBytes(path, bytes.bytes());
  const Expected<ElfFile> file = ElfFile::Open(path);
  ASSERT_TRUE(file);
  const Expected<SectionSizes> sizes = ReadSectionSizes(file->image());
  ASSERT_FALSE(sizes);
  EXPECT_EQ(sizes.error().Text(),
            path + ": section " + std::to_string(index) + " extends past the end of the file");
}

}  // namespace
}  // namespace quarvel
