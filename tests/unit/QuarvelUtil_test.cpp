/*
 * Tests the small helpers of the driver: the search through a directory list, access to a list
 * entry by index, the comparison and printing of module keys, and the module listing. The search
 * tests work on real directories below the system's temporary directory, made and removed by
 * TempTree. ScanDirList uses its name argument both ways, as the file to look for and as the path
 * found, so the name must be set anew before another search. The listing tests read the output
 * back from a string stream given to the Context.
 */
#include "driver/QuarvelUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/Discovery.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process identifier keeps test programs that run at the same time out of each other's
    // trees.
    root_ = fs::temp_directory_path() / ("quarvel-util-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The closing slash is needed because a list entry is put directly before the file name, with no
  // separator added.
  std::string Dir(const char* sub) { return (root_ / sub).string() + "/"; }
  void Touch(const char* sub, const char* file) { std::ofstream(root_ / sub / file) << "x"; }
  fs::path root_;
};

TEST_F(TempTree, ScanDirListTakesTheFirstDirectoryThatHoldsTheFile) {
  MLList dirs;
  AddMLName(dirs, Dir("a"), NullKey);
  AddMLName(dirs, Dir("b"), NullKey);
  Touch("b", "Foo.o");
  std::string name = "Foo.o";
  // 7 is no valid index here, so the expected 1 must come from the call.
  int index = 7;
  ASSERT_TRUE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(name, Dir("b") + "Foo.o");

  // Now both directories hold the file, and the earlier entry wins although its copy was made
  // later.
  Touch("a", "Foo.o");
  name = "Foo.o";
  ASSERT_TRUE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(name, Dir("a") + "Foo.o");
}

TEST_F(TempTree, ScanDirListCountsADirectoryAsFound) {
  MLList dirs;
  AddMLName(dirs, Dir("a"), NullKey);
  // Existence is enough for a hit; the kind of entry is not checked.
  fs::create_directories(root_ / "a" / "Dir.o");
  std::string name = "Dir.o";
  int index = -1;
  EXPECT_TRUE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, 0);
}

TEST_F(TempTree, ScanDirListMissLeavesTheNameAndGivesMinusOne) {
  MLList dirs;
  AddMLName(dirs, Dir("a"), NullKey);
  std::string name = "Missing.o";
  // A miss overwrites the index with -1 but leaves the name as it was, so the caller can still
  // report it.
  int index = 3;
  EXPECT_FALSE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(name, "Missing.o");
  MLList none;
  EXPECT_FALSE(ScanDirList(none, name, index));
  EXPECT_EQ(index, -1);
}

TEST(QuarvelUtil, DirListGetIndex) {
  MLList dirs;
  std::string dir = "old";
  DirListGetIndex(dirs, 5, dir);
  EXPECT_EQ(dir, "") << "an empty list gives the empty string for any index";
  AddMLName(dirs, "", NullKey);
  AddMLName(dirs, "M2Lv3:", NullKey);
  DirListGetIndex(dirs, 0, dir);
  EXPECT_EQ(dir, "");
  DirListGetIndex(dirs, 1, dir);
  EXPECT_EQ(dir, "M2Lv3:");
  try {
    // With two entries the indexes 0 and 1 are valid, and 2 is the first one past the end. Unlike
    // the empty list above, a list with entries answers this with a fatal stop.
    DirListGetIndex(dirs, 2, dir);
    FAIL();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "DirListGetIndex: Bad List");
  }
}

// NullKey matches from either side, and otherwise all three words must be equal. Matching is
// therefore not transitive: a and twoOfThree both match NullKey but not each other.
TEST(QuarvelUtil, KeyMatchTreatsNullKeyAsAnyKey) {
  const ModKey a{{0x769A, 0x0657, 0x0657}};
  const ModKey twoOfThree{{0x769A, 0x0657, 0x0658}};
  EXPECT_TRUE(KeyMatch(NullKey, a));
  EXPECT_TRUE(KeyMatch(a, NullKey));
  EXPECT_TRUE(KeyMatch(a, a));
  EXPECT_FALSE(KeyMatch(a, twoOfThree));
}

TEST(QuarvelUtil, KeyToHexStr) {
  EXPECT_EQ(KeyToHexStr(ModKey{{0x769A, 0x0657, 0x0657}}), "769A06570657");
  EXPECT_EQ(KeyToHexStr(NullKey), "000000000000");
  // A word is padded to four digits, so 0x000A gives 000A and the text stays at 12 characters.
  EXPECT_EQ(KeyToHexStr(ModKey{{0xFFFF, 0x000A, 0x0}}), "FFFF000A0000");
}

TEST(Listing, PlainListingIsTheNameAlone) {
  std::ostringstream out;
  Context ctx(out);
  ModuleInfo m;
  m.name = "Storage";
  AddMLName(m.imports, "SystemRTS", NullKey);
  ListModule(ctx, m, m.imports.Header());
  EXPECT_EQ(out.str(), "Storage\n");
}

TEST(Listing, VerbosePlusShowsKeysImportsAndNoImports) {
  std::ostringstream out;
  Context ctx(out);
  ctx.VerbosePlus = true;
  ModuleInfo m;
  m.name = "Hello";
  m.key = ModKey{{0x1234, 0x5678, 0x5678}};
  AddMLName(m.imports, "SystemRTS", ModKey{{0x058B, 0x4E50, 0x4E50}});
  AddMLName(m.imports, "", NullKey);
  ResetList(m.imports);
  // ListModule must walk the imports without moving the list's own cursor, since a caller may be
  // in the middle of a walk over the same list.
  MLNode* cursor = m.imports.cursor;
  ListModule(ctx, m, m.imports.Header());
  EXPECT_EQ(m.imports.cursor, cursor);
  ModuleInfo lone;
  lone.name = "SystemRTS";
  ListModule(ctx, lone, lone.imports.Header());
  EXPECT_EQ(out.str(),
            "\nHello  123456785678\n"
            "   SystemRTS  058B4E504E50\n"
            "   \"\"  000000000000\n"
            "\nSystemRTS  000000000000\n"
            "   <No Imports>\n");
}

}  // namespace
}  // namespace quarvel
