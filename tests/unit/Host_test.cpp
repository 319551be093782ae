/*
 * Checks path resolution, the reading of environment variables and the creation of the private
 * temporary directory against the real file system and the real process environment. The tests lay
 * out directories and links below a ScratchDir, make the call and compare exact strings, modes and
 * fault codes. Variables and the umask belong to the whole process and so are shared by the tests,
 * which is why ScopedEnv puts variables back and the umask is restored right after the call it was
 * changed for. The TempDir tests fill in tempDir alone, so their results do not depend on what
 * ReadEnvironment finds.
 */
#include "platform/Host.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ScratchDir.h"

namespace quarvel {
namespace {

// The environment of this test program, as the driver reads it.
const platform::Environment env = platform::ReadEnvironment("quarvel_unit_tests");

class FullPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "sub");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the test body looks for it.
    std::ofstream(dir_ / "Main.o") << "x";
  }
  // Has to stay above dir_: members are initialised in order of declaration, and canonical needs
  // the directory to exist.
  ScratchDir scratch_{"quarvel_dirutils"};
  const std::filesystem::path dir_ = std::filesystem::canonical(scratch_.path());
};

TEST_F(FullPathTest, GivesTheFullPathOfAnExistingFileOrDirectory) {
  // The directory sub is made in SetUp so that each component of the argument exists: for dir_ =
  // /x, /x/sub/../Main.o becomes /x/Main.o.
  EXPECT_EQ(FullPath((dir_ / "sub" / ".." / "Main.o").string()), (dir_ / "Main.o").string());
  EXPECT_EQ(FullPath(dir_.string() + "/"), dir_.string());
}

TEST_F(FullPathTest, IsEmptyForAMissingName) {
  EXPECT_EQ(FullPath((dir_ / "Missing.o").string()), "");
}

TEST(ResolveAssign, ProgdirIsTheDirectoryOfTheRunningProgram) {
  // PROGDIR: is compared through FullPath because the program directory carries a final "/", which
  // parent_path() does not give.
  EXPECT_EQ(FullPath(ResolveAssign(env, "PROGDIR:")),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// Sets or unsets environment variables for the life of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, since setenv and
  // unsetenv may invalidate the pointer that getenv returned. The name is kept as a pointer and
  // must outlive the object, as a literal does.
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
  // A copy would restore the variable a second time, possibly over a later change.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from being set to "": the destructor unsets
  // it in the first case and sets it to "" in the second.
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
    // The program name is the last part of the argument, but the program directory comes from the
    // running executable, so /usr/local/bin does not appear in the result.
    const platform::Environment set = platform::ReadEnvironment("/usr/local/bin/quarvel");
    EXPECT_EQ(set.toolPrefix, "/opt/cross/ppc-");
    EXPECT_EQ(set.m2Lib, "/opt/m2/");
    EXPECT_EQ(set.tempDir, "/var/scratch/quarvel-" + uid + "/");
    EXPECT_EQ(set.programDir, progDir);
    EXPECT_EQ(set.programName, "quarvel");
  }
  ScopedEnv lib("QUARVEL_M2LIB", nullptr);
  // An empty TMPDIR counts like one that is not set, giving /tmp below.
  ScopedEnv tmp("TMPDIR", "");
  const platform::Environment unset = platform::ReadEnvironment("");
  EXPECT_EQ(unset.m2Lib, progDir + "../lib/m2lv3/");
  EXPECT_EQ(unset.tempDir, "/tmp/quarvel-" + uid + "/");
  EXPECT_EQ(unset.programName, "?");
}

// "T:" is made private (mode 0700, whatever the umask allows), and is
// trusted only when no one else can change the directories on the way to
// it: one above it that others may write must have the sticky bit.
TEST(TempDir, IsPrivateAndTrustedOnlyOnAPathThatOthersCannotChange) {
  ScratchDir scratch("quarvel_tempdir");
  const std::filesystem::path& dir = scratch.path();
  ::chmod(dir.c_str(), 0700);
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* what;
    mode_t parentMode;
    bool accepted;
    std::string reason;
  };
  const Case cases[] = {
      {"a private parent", 0700, true, ""},
      {"a sticky parent that anyone may write", 01777, true, ""},
      {"a parent that anyone may write", 0777, false,
       "above it is writable by group or others without the sticky bit"},
      {"a group-writable parent", 0770, false,
       "above it is writable by group or others without the sticky bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode in decimal serves as a distinct name for the case: 0700 gives "448" and 01777 gives
    // "1023".
    const std::filesystem::path base = dir / std::to_string(c.parentMode);
    std::filesystem::create_directory(base);
    // Set explicitly because the mode given by create_directory is reduced by the umask.
    ASSERT_EQ(::chmod(base.c_str(), c.parentMode), 0);
    platform::Environment tmp;
    tmp.tempDir = (base / ("quarvel-" + uid)).string() + "/";
    // With no umask bits set, the 0700 checked below must come from TempDir itself. The mask is
    // put back before the assertions, which may leave the function early.
    const mode_t mask = ::umask(0);
    const Expected<std::string> made = platform::TempDir(tmp);
    ::umask(mask);
    if (c.accepted) {
      ASSERT_TRUE(made) << made.error().Text();
      EXPECT_EQ(*made, tmp.tempDir);
      struct stat st {};
      ASSERT_EQ(::stat(made->c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else {
      ASSERT_FALSE(made);
      const Error& refusal = made.error();
      EXPECT_NE(refusal.Text().find(base.string() + " " + c.reason), std::string::npos)
          << refusal.Text();
      EXPECT_EQ(refusal.CodeAs<platform::TempDirFault>(), platform::TempDirFault::kChooseAnother)
          << "the user cannot mend a directory above it";
    }
  }
}

TEST(TempDir, OneOfTheUsersOwnThatOthersMayWriteIsRefusedAsRemovable) {
  ScratchDir scratch("quarvel_tempdir");
  ::chmod(scratch.path().c_str(), 0700);
  platform::Environment tmp;
  tmp.tempDir = (scratch.path() / "quarvel-x").string() + "/";
  ASSERT_EQ(::mkdir((scratch.path() / "quarvel-x").c_str(), 0700), 0);
  // The umask could strip the group's write bit from mkdir's mode, so chmod sets 0720 exactly.
  ASSERT_EQ(::chmod((scratch.path() / "quarvel-x").c_str(), 0720), 0);
  const Expected<std::string> made = platform::TempDir(tmp);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().Text(),
            (scratch.path() / "quarvel-x").string() + ": writable by group or others");
  EXPECT_EQ(made.error().CodeAs<platform::TempDirFault>(), platform::TempDirFault::kRemovable);
}

// TMPDIR is resolved to its real path, through links relative and
// absolute, chains of them, "." and ".." after a link, as the kernel
// resolves it; "T:" is then that real path, and a name that does not
// resolve is refused with the reason.
TEST(TempDir, IsTheRealPathOfTmpdirResolvedAsTheKernelDoes) {
  ScratchDir scratch("quarvel_tempdir");
  const std::filesystem::path dir = std::filesystem::canonical(scratch.path());
  ::chmod(dir.c_str(), 0700);
  std::filesystem::create_directories(dir / "real" / "sub");
  std::filesystem::create_directory_symlink("real", dir / "relative");
  // A link to a link: chain leads to relative, which leads to real.
  std::filesystem::create_directory_symlink(dir / "relative", dir / "chain");
  std::filesystem::create_directory_symlink("real/sub/..", dir / "dotted");
  // Makes ".." after a link matter: relative/down is real/sub, so relative/down/.. is real, a
  // second ".." is dir, and /real then ends at the expected directory.
  std::filesystem::create_directory_symlink("sub", dir / "real" / "down");
  std::filesystem::create_symlink("loop2", dir / "loop1");
  std::filesystem::create_symlink("loop1", dir / "loop2");
  const std::string d = dir.string();
  const std::string real = d + "/real/quarvel-x/";
  struct Case {
    std::string tmpdir;
    std::string made;  // empty when refused
    std::string reason;
  };
  const Case cases[] = {
      {d + "/real", real, ""},
      {d + "/relative", real, ""},
      {d + "/chain/", real, ""},
      {d + "/dotted", real, ""},
      {d + "//real/./down/..", real, ""},
      {d + "/relative/down/../../real", real, ""},
      {d + "/loop1", "", "cannot create: Too many levels of symbolic links"},
      {d + "/missing", "", "cannot create: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    // The accepted cases share one result directory, so it is removed to make each of them create
    // it anew.
    std::filesystem::remove_all(dir / "real" / "quarvel-x");
    platform::Environment tmp;
    tmp.tempDir = c.tmpdir + "/quarvel-x/";
    const Expected<std::string> made = platform::TempDir(tmp);
    if (c.made.empty()) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().Text(), c.tmpdir + "/quarvel-x: " + c.reason);
    } else {
      ASSERT_TRUE(made) << made.error().Text();
      EXPECT_EQ(*made, c.made);
    }
  }
}

}  // namespace
}  // namespace quarvel
