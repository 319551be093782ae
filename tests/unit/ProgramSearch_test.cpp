/*
 * Checks how a program name is looked up along a colon-separated search path, and how the value of
 * PATH becomes that path. SearchPathOf takes the variable's value, null when it is unset, and its
 * answer is what FindExecutable searches. FindExecutable answers the path to run, or an error
 * whose errnum tells a name that is nowhere from one that is there but cannot be run. The files
 * looked for are made in scratch directories with real permissions; only sh is taken from the
 * system.
 */
#include "platform/ProgramSearch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "ScratchDir.h"

namespace quarvel::platform {
namespace {

TEST(FindExecutable, FindsProgramsOnTheSearchPathAsExecWouldRunThem) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("quarvel_path");
  const fs::path& root = scratch.path();
  // "tool" as a directory, as a file that may not be executed, as an
  // executable file; and a directory without it.
  fs::create_directories(root / "dir" / "tool");
  fs::create_directories(root / "plain");
  std::ofstream(root / "plain" / "tool") << "#!/bin/sh\n";
  fs::permissions(root / "plain" / "tool", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root / "exec");
  std::ofstream(root / "exec" / "tool") << "#!/bin/sh\n";
  fs::permissions(root / "exec" / "tool", fs::perms::owner_all);
  fs::create_directories(root / "empty");
  // Nothing creates nowhere, so a search path entry that does not exist is covered too.
  const std::string dir = (root / "dir").string(), plain = (root / "plain").string(),
                    exec = (root / "exec").string(), empty = (root / "empty").string(),
                    nowhere = (root / "nowhere").string();
  struct Case {
    std::string name, program, searchPath, found;
    int error;
  };
  // EACCES is kept for a name that was met but could not be run: with empty before dir the answer
  // is EACCES, though the first directory lacks the name. The entry written exec + "/" must still
  // give exec + "/tool", with no doubled slash.
  const std::vector<Case> cases = {
      {"missing everywhere", "tool", empty + ":" + nowhere, "", ENOENT},
      {"a directory of the name is passed over", "tool", dir + ":" + exec, exec + "/tool", 0},
      {"a file that may not be executed is passed over", "tool", plain + ":" + exec, exec + "/tool",
       0},
      {"only a directory of the name", "tool", empty + ":" + dir, "", EACCES},
      {"only a file that may not be executed", "tool", plain, "", EACCES},
      {"the first executable wins", "tool", exec + "/:" + plain, exec + "/tool", 0},
      {"a name with a slash is not looked up", "sub/tool", exec, "sub/tool", 0},
      {"no name", "", exec, "", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected<std::string> found = FindExecutable(c.program, c.searchPath);
    // A failure counts as an empty path and a success as error 0, so both lines hold for either
    // outcome.
    EXPECT_EQ(found ? *found : "", c.found);
    EXPECT_EQ(found ? 0 : found.error().errnum, c.error);
  }
}

// An unset PATH is the system's default search path, as execvp takes it,
// which does not hold the current directory; an empty PATH is the current
// directory alone.
TEST(FindExecutable, AnUnsetPathIsTheSystemsDefaultAndAnEmptyOneTheCurrentDirectory) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("quarvel_unset_path");
  std::ofstream(scratch.path() / "quarvel-tool") << "#!/bin/sh\n";
  fs::permissions(scratch.path() / "quarvel-tool", fs::perms::owner_all);
  // Both lookups of quarvel-tool depend on this working directory, the only place the test puts
  // the file. Declared after scratch, cwd is destroyed before it.
  const ScopedCwd cwd(scratch.path());
  const std::string unset = SearchPathOf(nullptr);
  ASSERT_FALSE(unset.empty());
  // An empty element, whether between two colons or at either end, would stand for the current
  // directory.
  EXPECT_EQ(unset.find("::"), std::string::npos) << unset;
  EXPECT_FALSE(unset.starts_with(':') || unset.ends_with(':')) << unset;

  const Expected<std::string> shell = FindExecutable("sh", unset);
  ASSERT_TRUE(shell) << shell.error().Text();
  EXPECT_TRUE(shell->starts_with('/')) << *shell;
  const Expected<std::string> notHere = FindExecutable("quarvel-tool", unset);
  ASSERT_FALSE(notHere) << *notHere;
  EXPECT_EQ(notHere.error().errnum, ENOENT);

  EXPECT_EQ(SearchPathOf(""), "");
  const Expected<std::string> here = FindExecutable("quarvel-tool", SearchPathOf(""));
  ASSERT_TRUE(here) << here.error().Text();
  // The name comes back bare, with no "./" before it.
  EXPECT_EQ(*here, "quarvel-tool");
  // The trailing colon is an empty last element and has to survive, or the current directory would
  // drop out of the search.
  EXPECT_EQ(SearchPathOf("/opt/bin:"), "/opt/bin:");
}

}  // namespace
}  // namespace quarvel::platform
