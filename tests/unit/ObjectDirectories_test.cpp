#include "objinfo/ObjectDirectories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "ScratchDir.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  std::string Dir(const char* sub) { return (root_ / sub).string() + "/"; }
  void Touch(const char* sub, const char* file) { std::ofstream(root_ / sub / file) << "x"; }
  ScratchDir scratch_{"quarvel_dirs"};
  const fs::path root_ = scratch_.path();
};

// The first directory of a new search that holds name.
std::optional<std::size_t> FirstHolding(std::span<const std::string> dirs, std::string_view name) {
  return ObjectFileSearch(dirs).FindReadable(0, name);
}

TEST_F(TempTree, SearchTakesTheFirstDirectoryThatHoldsTheFile) {
  const std::vector<std::string> dirs{Dir("a"), Dir("b")};
  Touch("b", "Foo.o");
  EXPECT_EQ(FirstHolding(dirs, "Foo.o"), 1u);
  Touch("a", "Foo.o");
  EXPECT_EQ(FirstHolding(dirs, "Foo.o"), 0u);
}

TEST_F(TempTree, SearchCountsADirectoryAsFound) {
  fs::create_directories(root_ / "a" / "Dir.o");
  EXPECT_EQ(FirstHolding(std::vector<std::string>{Dir("a")}, "Dir.o"), 0u);
}

TEST_F(TempTree, SearchMissesANameNoDirectoryHolds) {
  EXPECT_EQ(FirstHolding(std::vector<std::string>{Dir("a")}, "Missing.o"), std::nullopt);
  EXPECT_EQ(FirstHolding({}, "Missing.o"), std::nullopt);
}

// The first directory whose prefix and fileName name a readable path, tried
// in turn: what every search of object files must answer.
std::optional<std::size_t> TriedInTurn(std::span<const std::string> dirs,
                                       std::string_view fileName) {
  for (std::size_t index = 0; index < dirs.size(); ++index) {
    if (::access((dirs[index] + std::string(fileName)).c_str(), R_OK) == 0) return index;
  }
  return std::nullopt;
}

// Asks search about names that no directory holds until every directory
// whose listing pays is listed.
void MissOften(ObjectFileSearch& search, int times) {
  for (int i = 0; i < times; ++i) {
    const std::string name = "Absent" + std::to_string(i) + ".o";
    EXPECT_EQ(search.FindReadable(0, name), std::nullopt) << name;
  }
}

TEST_F(TempTree, ListedDirectoriesAnswerAsTryingEachPathInTurn) {
  // Entries that a listing must not rule out wrongly: files in several
  // directories, a file spelt in other letter case (a file system that
  // ignores case finds it), a dangling link, a link to a file elsewhere,
  // a directory under an object's name, a name with a byte that is no
  // ASCII letter, and a file in a subdirectory named through a slash.
  fs::create_directories(root_ / "c" / "sub");
  Touch("a", "Only.o");
  Touch("b", "Both.o");
  Touch("a", "Both.o");
  Touch("c", "Last.o");
  Touch("b", "lower.o");
  Touch("c", "UPPER.O");
  fs::create_symlink(root_ / "nowhere", root_ / "a" / "Dangling.o");
  Touch("c", "Dangling.o");
  fs::create_symlink(root_ / "c" / "Last.o", root_ / "b" / "Linked.o");
  fs::create_directories(root_ / "b" / "Folder.o");
  Touch("c", "Caf\xc3\xa9.o");
  Touch("c", "sub/Deep.o");
  const std::vector<std::string> dirs{Dir("a"), Dir("b"), Dir("c")};
  ObjectFileSearch search(dirs);
  MissOften(search, 200);
  for (std::size_t dir = 0; dir < dirs.size(); ++dir) EXPECT_TRUE(search.Listed(dir)) << dir;
  for (const char* name : {"Only.o", "Both.o", "Last.o", "lower.o", "LOWER.o", "Lower.o", "UPPER.o",
                           "upper.O", "Dangling.o", "Linked.o", "Folder.o", "Caf\xc3\xa9.o",
                           "CAF\xc3\x89.o", "sub/Deep.o", "Deep.o", "Absent.o", "Only.oo", ".o"}) {
    EXPECT_EQ(search.FindReadable(0, name), TriedInTurn(dirs, name)) << name;
    EXPECT_EQ(FirstHolding(dirs, name), TriedInTurn(dirs, name)) << name << ", unlisted";
  }
}

TEST_F(TempTree, ListingRulesOutOnlyNamesItLacksInAnyLetterCase) {
  Touch("a", "Present.o");
  const std::vector<std::string> dirs{Dir("a")};
  ObjectFileSearch search(dirs);
  EXPECT_TRUE(search.MayHold(0, "Gone.o"));  // nothing is known before a listing
  MissOften(search, 200);
  ASSERT_TRUE(search.Listed(0));
  EXPECT_FALSE(search.MayHold(0, "Gone.o"));
  EXPECT_TRUE(search.MayHold(0, "Present.o"));
  EXPECT_TRUE(search.MayHold(0, "PRESENT.O"));
  EXPECT_TRUE(search.MayHold(0, "odd-name.o"));  // not a plain word: the path decides
}

TEST_F(TempTree, HugeDirectoryIsListedOnlyOnceItHasBeenTriedOftenEnough) {
  for (int i = 0; i < 5000; ++i) Touch("a", ("Pad" + std::to_string(i) + ".o").c_str());
  const std::vector<std::string> dirs{Dir("a")};
  ObjectFileSearch search(dirs);
  MissOften(search, 20);
  EXPECT_FALSE(search.Listed(0));
  MissOften(search, 5000);
  EXPECT_TRUE(search.Listed(0));
  EXPECT_TRUE(search.MayHold(0, "Pad4999.o"));
  EXPECT_FALSE(search.MayHold(0, "Pad5000.o"));
}

TEST(ObjectDirectories, PrefixesOfTheDirectoriesAreInSearchOrder) {
  platform::Environment env;
  env.m2Lib = "/lib/m2/";
  EXPECT_EQ(PrefixesOf(ObjectDirectoriesOf(env, "prog/", "in/")),
            (std::vector<std::string>{"prog/", "in/", "/lib/m2/", ""}));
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
  const platform::Environment env;
  for (const Case& c : cases) {
    const Expected<ProgramPath> named = ProgramFromPath(env, c.path);
    ASSERT_FALSE(named) << c.path;
    EXPECT_EQ(named.error().file, c.path);
    EXPECT_TRUE(named.error().message.starts_with("names no module: the ")) << c.path;
    EXPECT_EQ(WayRoundOf(named.error()), c.wayRound) << c.path;
  }
  EXPECT_TRUE(ProgramFromPath(env, "dir/Main.mod"));
}

}  // namespace
}  // namespace quarvel
