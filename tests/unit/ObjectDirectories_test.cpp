#include "model/ObjectDirectories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/Assertions.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quarvel-util-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  void TearDown() override { fs::remove_all(root_); }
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
  int index = 7;
  ASSERT_TRUE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(name, Dir("b") + "Foo.o");

  Touch("a", "Foo.o");
  name = "Foo.o";
  ASSERT_TRUE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(name, Dir("a") + "Foo.o");
}

TEST_F(TempTree, ScanDirListCountsADirectoryAsFound) {
  MLList dirs;
  AddMLName(dirs, Dir("a"), NullKey);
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
  int index = 3;
  EXPECT_FALSE(ScanDirList(dirs, name, index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(name, "Missing.o");
  MLList none;
  EXPECT_FALSE(ScanDirList(none, name, index));
  EXPECT_EQ(index, -1);
}

TEST(ObjectDirectories, DirListGetIndex) {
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
    DirListGetIndex(dirs, 2, dir);
    FAIL();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "DirListGetIndex: Bad List");
  }
}

}  // namespace
}  // namespace quarvel
