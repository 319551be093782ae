#include "platform/Host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quarvel {
namespace {

class AbsoluteFileSpecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarvel-dirutils-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = std::filesystem::canonical(pattern);
    std::filesystem::create_directory(dir_ / "sub");
    std::ofstream(dir_ / "Main.o") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(AbsoluteFileSpecTest, GivesTheFullPathOfAnExistingFileOrDirectory) {
  std::string result = "old";
  AbsoluteFileSpec((dir_ / "sub" / ".." / "Main.o").string(), result);
  EXPECT_EQ(result, (dir_ / "Main.o").string());
  AbsoluteFileSpec(dir_.string() + "/", result);
  EXPECT_EQ(result, dir_.string());
}

TEST_F(AbsoluteFileSpecTest, LeavesTheResultEmptyForAMissingName) {
  std::string result = "old";
  AbsoluteFileSpec((dir_ / "Missing.o").string(), result);
  EXPECT_EQ(result, "");
}

TEST(AbsoluteFileSpec, EmptyNameIsTheCurrentDirectory) {
  std::string result;
  AbsoluteFileSpec("", result);
  EXPECT_EQ(result, std::filesystem::current_path().string());
}

TEST(AbsoluteFileSpec, ProgdirIsTheDirectoryOfTheRunningProgram) {
  std::string result;
  AbsoluteFileSpec("PROGDIR:", result);
  EXPECT_EQ(result, std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace quarvel
