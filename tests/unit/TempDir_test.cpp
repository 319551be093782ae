#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "platform/Assigns.h"
#include "platform/Environment.h"

namespace quarvel {
namespace {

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
    const std::filesystem::path base = dir / std::to_string(c.parentMode);
    std::filesystem::create_directory(base);
    ASSERT_EQ(::chmod(base.c_str(), c.parentMode), 0);
    platform::Environment tmp;
    tmp.tempDir = (base / ("quarvel-" + uid)).string() + "/";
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
  std::filesystem::create_directory_symlink(dir / "relative", dir / "chain");
  std::filesystem::create_directory_symlink("real/sub/..", dir / "dotted");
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

// A symbolic link on the way to TMPDIR that someone else could replace or
// repoint is refused whoever owns it: any link in a directory that others
// may write without the sticky bit, or in another user's directory, and
// another user's link in any directory that others may write. Case: the
// mode and owner of the link's directory, the link's owner, whether it is
// refused. The owners other than one's own need root to be given.
TEST(TempDir, ALinkOnTheWayThatOthersCanReplaceIsRefusedWhoeverOwnsIt) {
  ScratchDir scratch("quarvel_tempdir");
  const std::filesystem::path dir = std::filesystem::canonical(scratch.path());
  ::chmod(dir.c_str(), 0700);
  std::filesystem::create_directory(dir / "real");
  const uid_t self = ::getuid();
  constexpr uid_t kOther = 65534;
  struct Case {
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    std::string refusal;  // empty when accepted
  };
  const Case cases[] = {
      {0700, self, self, ""},
      {01777, self, self, ""},
      {0777, self, self, "is in a directory that others may write without the sticky bit"},
      {0770, self, self, "is in a directory that others may write without the sticky bit"},
      {01777, self, kOther, "is another user's, in a directory that others may write"},
      {0777, self, kOther, "is another user's, in a directory that others may write"},
      {0755, self, kOther, ""},
      {0755, kOther, self, "is in a directory of another user, who can replace it"},
  };
  int n = 0;
  for (const Case& c : cases) {
    if ((c.dirOwner != self || c.linkOwner != self) && self != 0) continue;
    const std::filesystem::path base = dir / std::to_string(++n);
    SCOPED_TRACE(base.string());
    std::filesystem::create_directory(base);
    std::filesystem::create_directory_symlink(dir / "real", base / "tmp");
    ASSERT_EQ(::lchown((base / "tmp").c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(base.c_str(), c.dirOwner, c.dirOwner), 0);
    ASSERT_EQ(::chmod(base.c_str(), c.dirMode), 0);
    platform::Environment tmp;
    tmp.tempDir = (base / "tmp" / "quarvel-x").string() + "/";
    const Expected<std::string> made = platform::TempDir(tmp);
    const std::string typed = platform::ResolveTypedPath(tmp, "t:out/Main");
    if (c.refusal.empty()) {
      ASSERT_TRUE(made) << made.error().Text();
      EXPECT_EQ(*made, (dir / "real" / "quarvel-x").string() + "/");
      EXPECT_EQ(typed, *made + "out/Main") << "a typed T: is the checked real path";
    } else {
      ASSERT_FALSE(made);
      const std::string told = made.error().Text();
      EXPECT_TRUE(told.starts_with((base / "tmp" / "quarvel-x").string() + ": the symbolic link " +
                                   (base / "tmp").string() + " on the way to it " + c.refusal))
          << told;
      EXPECT_EQ(typed, tmp.tempDir + "out/Main") << "a refused T: is left as TMPDIR names it";
    }
  }
}

}  // namespace
}  // namespace quarvel
