#include "objinfo/ObjectDirectories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  const std::vector<std::string> dirs{Dir("a"), Dir("b")};
  Touch("b", "Foo.o");
  std::string name = "Foo.o";
  EXPECT_EQ(ScanDirList(dirs, name), 1u);
  EXPECT_EQ(name, Dir("b") + "Foo.o");

  Touch("a", "Foo.o");
  name = "Foo.o";
  EXPECT_EQ(ScanDirList(dirs, name), 0u);
  EXPECT_EQ(name, Dir("a") + "Foo.o");
}

TEST_F(TempTree, ScanDirListCountsADirectoryAsFound) {
  fs::create_directories(root_ / "a" / "Dir.o");
  std::string name = "Dir.o";
  EXPECT_EQ(ScanDirList(std::vector<std::string>{Dir("a")}, name), 0u);
}

TEST_F(TempTree, ScanDirListMissLeavesTheName) {
  std::string name = "Missing.o";
  EXPECT_EQ(ScanDirList(std::vector<std::string>{Dir("a")}, name), std::nullopt);
  EXPECT_EQ(name, "Missing.o");
  EXPECT_EQ(ScanDirList({}, name), std::nullopt);
  EXPECT_EQ(name, "Missing.o");
}

TEST(ObjectDirectories, BuildObjDirListTakesThePrefixesInSearchOrder) {
  Settings settings;
  settings.InfilDir = "prog/";
  settings.InDir = "in/";
  settings.env.m2Lib = "/lib/m2/";
  BuildObjDirList(settings);
  EXPECT_EQ(settings.ObjDirList, (std::vector<std::string>{"prog/", "in/", "/lib/m2/", ""}));
}

TEST(ObjectDirectories, AProgramPathFaultOffersAWayRoundOnlyWhereOneWorks) {
  struct Case {
    std::string path;
    std::string wayRound;
  };
  const std::string indir = "use -indir for the directory and name the module alone (-indir ";
  const std::string cd = ", or cd into the directory first";
  const std::vector<Case> cases = {
      {"a;b/Main", indir + "'a;b/' Main)" + cd},
      {"top/it's/Main", indir + "'top/it'\\''s/' Main)" + cd},
      {"Wo,rk:Main", indir + "Wo,rk: Main)"},  // a device prefix: no directory to enter
      {"a\"b/Main",
       "cd into the directory and name the module alone (Main); a directory with a double quote "
       "cannot stand in the link script"},
      {"Ma+in", ""},      // the name itself is at fault
      {"a;b/Ma+in", ""},  // and with it the directory
  };
  for (const Case& c : cases) {
    const std::optional<ProgramPathFault> fault = ProgramPathFaultOf(c.path);
    ASSERT_TRUE(fault.has_value()) << c.path;
    EXPECT_FALSE(fault->reason.empty()) << c.path;
    EXPECT_EQ(fault->wayRound, c.wayRound) << c.path;
  }
  EXPECT_FALSE(ProgramPathFaultOf("dir/Main.mod").has_value());
}

}  // namespace
}  // namespace quarvel
