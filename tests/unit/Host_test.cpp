#include "platform/Host.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quarvel {
namespace {

// The environment of this test program, as the driver reads it.
const host::Environment env = host::ReadEnvironment("quarvel_unit_tests");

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
  AbsoluteFileSpec(env, (dir_ / "sub" / ".." / "Main.o").string(), result);
  EXPECT_EQ(result, (dir_ / "Main.o").string());
  AbsoluteFileSpec(env, dir_.string() + "/", result);
  EXPECT_EQ(result, dir_.string());
}

TEST_F(AbsoluteFileSpecTest, LeavesTheResultEmptyForAMissingName) {
  std::string result = "old";
  AbsoluteFileSpec(env, (dir_ / "Missing.o").string(), result);
  EXPECT_EQ(result, "");
}

TEST(AbsoluteFileSpec, EmptyNameIsTheCurrentDirectory) {
  std::string result;
  AbsoluteFileSpec(env, "", result);
  EXPECT_EQ(result, std::filesystem::current_path().string());
}

TEST(AbsoluteFileSpec, ProgdirIsTheDirectoryOfTheRunningProgram) {
  std::string result;
  AbsoluteFileSpec(env, "PROGDIR:", result);
  EXPECT_EQ(result, std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// Sets or unsets environment variables for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ReadEnvironment, TakesTheVariablesOnceWithTheirDefaults) {
  const std::string uid = std::to_string(::getuid());
  const std::string progDir =
      std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
  {
    ScopedEnv prefix("QUARVEL_TOOLPREFIX", "/opt/cross/ppc-");
    ScopedEnv lib("QUARVEL_M2LIB", "/opt/m2");
    ScopedEnv tmp("TMPDIR", "/var/scratch");
    const host::Environment set = host::ReadEnvironment("/usr/local/bin/quarvel");
    EXPECT_EQ(set.toolPrefix, "/opt/cross/ppc-");
    EXPECT_EQ(set.m2Lib, "/opt/m2/");
    EXPECT_EQ(set.tempDir, "/var/scratch/quarvel-" + uid + "/");
    EXPECT_EQ(set.programDir, progDir);
    EXPECT_EQ(set.programName, "quarvel");
  }
  ScopedEnv lib("QUARVEL_M2LIB", nullptr);
  ScopedEnv tmp("TMPDIR", "");
  const host::Environment unset = host::ReadEnvironment("");
  EXPECT_EQ(unset.m2Lib, progDir + "../lib/m2lv3/");
  EXPECT_EQ(unset.tempDir, "/tmp/quarvel-" + uid + "/");
  EXPECT_EQ(unset.programName, "?");
}

}  // namespace
}  // namespace quarvel
