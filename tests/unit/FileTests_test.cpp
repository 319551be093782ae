/*
 * Checks that FullPath resolves existing files and directories to their full path and gives an
 * empty string for a missing name.
 */
#include "platform/FileTests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScratchDir.h"

namespace quarvel {
namespace {

class FullPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "sub");
    std::ofstream(dir_ / "Main.o") << "x";
  }
  ScratchDir scratch_{"quarvel_dirutils"};
  // Canonical, so that a symbolic link in the scratch path does not upset the comparisons; it must
  // be declared after scratch_, which it reads.
  const std::filesystem::path dir_ = std::filesystem::canonical(scratch_.path());
};

TEST_F(FullPathTest, GivesTheFullPathOfAnExistingFileOrDirectory) {
  EXPECT_EQ(FullPath((dir_ / "sub" / ".." / "Main.o").string()), (dir_ / "Main.o").string());
  EXPECT_EQ(FullPath(dir_.string() + "/"), dir_.string());
}

TEST_F(FullPathTest, IsEmptyForAMissingName) {
  EXPECT_EQ(FullPath((dir_ / "Missing.o").string()), "");
}

}  // namespace
}  // namespace quarvel
