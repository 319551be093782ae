/*
 * Tests how a module's object file is found along a list of directory prefixes, what is read from
 * its key symbols, and which problem a failed read turns into. Most tests write small object files
 * through the fixture, call Access, and then check read on success or problem and fault on
 * failure. Access clears these three first, so a test may call it several times, but a pointer
 * into problem holds only until the next call. The last test works one level lower and runs
 * FindKeySection on an ELF image whose header is edited in memory.
 */
#include "objinfo/ObjectInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "objinfo/ObjectFault.h"
#include "objinfo/Problems.h"

namespace quarvel {
namespace {

// The key that the fixture is given as the text 701FDB7ADB7A, four hex digits to a word in the
// order of the text.
constexpr ModKey kWholeStrKey{{0x701F, 0xDB7A, 0xDB7A}};

// Joins name and key again in the form the fixture takes, such as Str2$00010A0B0A0B, so that a
// test can compare with the strings it passed in. The order of the list is kept and so is checked
// too.
std::vector<std::string> Names(const ImportKeys& list) {
  std::vector<std::string> names;
  for (const ImportKey& import : list) names.push_back(import.name + "$" + KeyToHexStr(import.key));
  return names;
}

// The listing also counts the descriptor that the iteration itself opens. Two counts include it
// alike, so only their difference means something.
std::size_t OpenFileDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

class ReadObjectInfoTest : public ::testing::Test {
 protected:
  // The order of dirs matters: read->directory is an index into it, and tests assign a new list to
  // try other searches.
  ReadObjectInfoTest() { dirs = {fx.dir()}; }

  // ReadObjectInfo for name: true with what was read in read, or false with
  // the problem it is for an importer "Client" in problem.
  bool Access(const std::string& name) {
    Expected<ObjectRead> found = ReadObjectInfo(dirs, name);
    // Cleared before the outcome is known, so that a second Access in one test cannot pass on
    // values of the first.
    read.reset();
    problem.reset();
    fault = ObjectFault::kNone;
    if (found) {
      read = std::move(*found);
    } else {
      // The fault is taken first, because the next line moves the error away.
      fault = FaultOf(found.error());
      problem = ProblemOf(name, "Client", std::move(found.error()));
    }
    return read.has_value();
  }

  // The fault of a file that cannot be read, which ends a run; the file is
  // closed.
  ObjectFault Refused(std::string name) {
    const std::size_t before = OpenFileDescriptors();
    EXPECT_FALSE(Access(std::move(name)));
    EXPECT_EQ(OpenFileDescriptors(), before);
    return fault;
  }

  // The headline of the malformed file that the last Access met.
  std::string Headline() const {
    // An empty problem and the other kinds of problem give the placeholder text, so a wrong
    // outcome shows as a failed comparison and not as a null dereference.
    const auto* malformed = problem ? std::get_if<MalformedObject>(&*problem) : nullptr;
    return malformed ? Wording(*malformed).headline : "(not malformed)";
  }

  test::ObjFixture fx;
  std::vector<std::string> dirs;
  std::optional<ObjectRead> read;
  std::optional<Problem> problem;
  ObjectFault fault = ObjectFault::kNone;
};

TEST_F(ReadObjectInfoTest, ReadsNameKeyImportsAndBodies) {
  const std::string path = fx.Module({.name = "WholeStr",
                                      .key = "701FDB7ADB7A",
                                      .imports = {"SystemRTS$058B4E504E50", "Str2$00010A0B0A0B"},
                                      .init = true,
                                      .term = true,
                                      .procs = 3,
                                      .calls = {"Str2$Assign"}});
  ASSERT_TRUE(Access("WholeStr"));
  EXPECT_EQ(read->scan.ownName, "WholeStr");
  EXPECT_EQ(read->scan.ownKey, kWholeStrKey);
  EXPECT_EQ(read->path, path);
  EXPECT_EQ(Names(read->scan.imports),
            (std::vector<std::string>{"SystemRTS$058B4E504E50", "Str2$00010A0B0A0B"}));
  EXPECT_EQ(read->scan.ownSymbol, "WholeStr$701FDB7ADB7A");
  EXPECT_EQ(read->directory, 0u);
  EXPECT_TRUE(read->scan.hasInit);
  EXPECT_TRUE(read->scan.hasTerm);
}

// The one key symbol must be taken as the module's own and not show up as an import as well.
TEST_F(ReadObjectInfoTest, ModuleThatImportsNothingHasOneKey) {
  fx.Module({.name = "Lone", .key = "0ABC12341234"});
  ASSERT_TRUE(Access("Lone"));
  EXPECT_EQ(read->scan.ownSymbol, "Lone$0ABC12341234");
  EXPECT_TRUE(read->scan.imports.empty());
  EXPECT_FALSE(read->scan.hasInit || read->scan.hasTerm);
}

TEST_F(ReadObjectInfoTest, MissingFileIsAMissingObjectNamingTheBareFileName) {
  // The pass with the empty list comes last, since clear empties dirs for the rest of the test.
  for (const bool emptyDirList : {false, true}) {
    if (emptyDirList) dirs.clear();
    ASSERT_FALSE(Access("Nowhere"));
    const auto* missing = std::get_if<MissingObject>(&*problem);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->module, "Nowhere");
    EXPECT_EQ(missing->fileName, "Nowhere.o");
    EXPECT_EQ(missing->reason, "");
    EXPECT_EQ(missing->importer, "Client");
    EXPECT_EQ(fault, ObjectFault::kNotFound);
  }
}

TEST_F(ReadObjectInfoTest, FileThatDoesNotOpenAsElfIsMissingWithItsFullPathAndTheReason) {
  const std::string second = fx.Subdir("second");
  // Only the second directory gets a Junk.o, so the full path expected below also shows that the
  // search went past the first.
  dirs = {fx.Subdir("first"), second};
  test::WriteBytes(second + "Junk.o", "not an object file");
  ASSERT_FALSE(Access("Junk"));
  const auto* missing = std::get_if<MissingObject>(&*problem);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->fileName, second + "Junk.o");
  EXPECT_EQ(missing->reason, "not an ELF file");
  // Both this file and one that is not there give a MissingObject; the fault and the reason tell
  // them apart.
  EXPECT_EQ(fault, ObjectFault::kUnreadable);
}

TEST_F(ReadObjectInfoTest, FileInTheSecondDirectoryIsInDirectory1AndTheFirstDirectoryWins) {
  const std::string first = fx.Subdir("first");
  const std::string second = fx.Subdir("second");
  dirs = {first, second};
  fx.Module({.name = "Far", .key = "111122223333"}, second);
  ASSERT_TRUE(Access("Far"));
  EXPECT_EQ(read->directory, 1u);
  EXPECT_EQ(read->path, second + "Far.o");

  // The two keys differ to show which file was read. The second directory's file is written first,
  // so the order of dirs decides and not the order of creation.
  fx.Module({.name = "Both", .key = "AAAA00000000"}, second);
  fx.Module({.name = "Both", .key = "BBBB00000000"}, first);
  ASSERT_TRUE(Access("Both"));
  EXPECT_EQ(read->directory, 0u);
  EXPECT_EQ(KeyToHexStr(read->scan.ownKey), "BBBB00000000");
}

TEST_F(ReadObjectInfoTest, FilesAreFoundBehindEveryKindOfPrefixAsTheirPathsName) {
  // The directory part of a prefix is held open and the rest joins the
  // file name: a prefix that ends inside a name, one through a symbolic
  // link, one of a directory that does not exist and one of a file.
  const std::string real = fx.Subdir("real");
  std::filesystem::create_directory_symlink(real, fx.dir() + "link");
  fx.ModuleAs("preLead", {.name = "Lead", .key = "000000000001"}, real);
  fx.Module({.name = "Linked", .key = "000000000002"}, real);
  test::WriteBytes(fx.dir() + "plain", "a file, no directory");
  struct Case {
    std::vector<std::string> dirs;
    std::string module;
    std::size_t directory;
    std::string path;
  };
  // Prefix and file name are joined as they stand: real + "pre" and Lead.o give real +
  // "preLead.o". In the first two cases the first prefix leads nowhere, so the index is 1. The
  // second path keeps the link's name and is not resolved. In the third both prefixes reach the
  // same file, and the first one wins.
  const std::vector<Case> cases{
      {{fx.dir() + "nowhere/", real + "pre"}, "Lead", 1, real + "preLead.o"},
      {{fx.dir() + "plain/", fx.dir() + "link/"}, "Linked", 1, fx.dir() + "link/Linked.o"},
      {{real + "pre", fx.dir() + "link/pre"}, "Lead", 0, real + "preLead.o"},
  };
  for (const Case& c : cases) {
    dirs = c.dirs;
    ASSERT_TRUE(Access(c.module)) << c.path;
    EXPECT_EQ(read->directory, c.directory) << c.path;
    EXPECT_EQ(read->path, c.path);
  }
  // The link leads to a directory that exists but has no preLinked.o, so the search must go on to
  // the next prefix.
  dirs = {fx.dir() + "link/pre", real};
  ASSERT_TRUE(Access("Linked"));
  EXPECT_EQ(read->path, real + "Linked.o");
}

TEST_F(ReadObjectInfoTest, NameComesBackAsWrittenInTheOwnKeySymbol) {
  const std::string path = fx.ModuleAs("wholestr", {.name = "WholeStr", .key = "701FDB7ADB7A"});
  ASSERT_TRUE(Access("wholestr"));
  EXPECT_EQ(read->scan.ownName, "WholeStr");
  EXPECT_EQ(read->path, path) << "the file as it was opened";
}

TEST_F(ReadObjectInfoTest, FileWithoutOwnKeySymbolIsNoKeyInfo) {
  // The key symbol of the import is still there and must not be taken for the module's own.
  const std::string path = fx.Module({.name = "NoKey",
                                      .key = "0ABC12341234",
                                      .imports = {"SystemRTS$058B4E504E50"},
                                      .init = true,
                                      .ownKey = false});
  EXPECT_EQ(Refused("NoKey"), ObjectFault::kNoKeyInfo);
  const auto* noKey = std::get_if<NoKeyInfo>(&*problem);
  ASSERT_NE(noKey, nullptr);
  EXPECT_EQ(noKey->module, "NoKey");
  EXPECT_EQ(noKey->fileName, path);
}

TEST_F(ReadObjectInfoTest, EachModuleHasTheBodiesItsObjectFileMarks) {
  struct Case {
    std::string module;
    bool init, term;
  };
  const std::vector<Case> cases = {
      {"Both", true, true}, {"Init", true, false}, {"Term", false, true}, {"None", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    fx.Module({.name = c.module, .key = "123412341234", .init = c.init, .term = c.term});
    ASSERT_TRUE(Access(c.module));
    EXPECT_EQ(read->scan.hasInit, c.init);
    EXPECT_EQ(read->scan.hasTerm, c.term);
  }
}

TEST_F(ReadObjectInfoTest, ProgbitsSectionNamedMod2KeyIsNoKeySectionOfTheWrongType) {
  // The section has the right name but the wrong type. The headline words this like an absent
  // section, so only the fault tells the difference.
  const std::string path = fx.Module({.name = "Prog", .key = "123412341234", .progbits = true});
  EXPECT_EQ(Refused("Prog"), ObjectFault::kKeySectionType);
  EXPECT_EQ(Headline(), path + " -> No section \"Mod2Key\" in obj file");
}

TEST_F(ReadObjectInfoTest, SymbolOfTheKeySectionThatIsNoKeyIsRefused) {
  // The symbol has a name and a dollar sign like a key, but SaveRegs is not twelve hex digits.
  fx.Module({.name = "Bad", .key = "123412341234", .mod2key = {"Bad$SaveRegs"}});
  EXPECT_EQ(Refused("Bad"), ObjectFault::kNotAKeySymbol);
  EXPECT_EQ(Headline(), "BUG: TstKeySymbol fail in KeySection");
}

TEST(FindKeySection, TakesTheStringTableThatNamesItselfNotTheHeadersIndex) {
  test::ObjFixture fx;
  const std::string path =
      fx.Module({.name = "Two", .key = "123412341234", .imports = {"A$000100010001"}});
  test::ElfBytes original(test::ReadBytes(path));
  const std::uint32_t strtab = original.SectionIndex(".strtab");
  const std::uint32_t shstrtab = original.SectionIndex(".shstrtab");
  const std::uint32_t mod2key = original.SectionIndex("Mod2Key");
  ASSERT_LT(strtab, shstrtab);  // the symbol names' table is met first
  // In turn no section at all, the table of the symbol names, and the right table; the answer must
  // be the same for each.
  for (const std::uint16_t shstrndx : {std::uint32_t{0}, strtab, shstrtab}) {
    test::ElfBytes edited = original;
    Elf32_Ehdr header = edited.Header();
    header.e_shstrndx = shstrndx;
    edited.SetHeader(header);
    // Parse is handed a view of the bytes, and edited lives until the end of the pass, beyond the
    // last use of image.
    const auto image = ElfImage::Parse(
        path, std::as_bytes(std::span(edited.bytes().data(), edited.bytes().size())));
    ASSERT_TRUE(image);
    const Expected<std::uint32_t> keySection = FindKeySection(*image);
    ASSERT_TRUE(keySection);
    EXPECT_EQ(*keySection, mod2key) << "e_shstrndx " << shstrndx;
  }
}

}  // namespace
}  // namespace quarvel
