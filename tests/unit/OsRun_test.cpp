/*
 * Checks the steps that come before another program is started: cleaning up the command path,
 * naming the process and looking a program up on a search path. The tests call these functions
 * directly and start no program; the lookup runs against real files and directories made for it.
 */
#include "platform/OsRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "platform/Host.h"
#include "platform/Process.h"

namespace quarvel {
namespace {

TEST(OsRun, CommandPathDropsQuotesAndResolvesProgdir) {
  host::Environment env;
  env.programDir = ::testing::TempDir();
  // The expected paths add their own slash, so they rely on FullPath answering the directory
  // without one at its end.
  const std::string progDir = host::FullPath(env.programDir);
  ASSERT_FALSE(progDir.empty());
  EXPECT_EQ(SpawnCommandPath(env, "\"/usr/bin/as\""), "/usr/bin/as");
  EXPECT_EQ(SpawnCommandPath(env, "/usr/bin/as"), "/usr/bin/as");
  // A quote without its partner is kept as part of the path.
  EXPECT_EQ(SpawnCommandPath(env, "\"a"), "\"a");
  EXPECT_EQ(SpawnCommandPath(env, "PROGDIR:tools/as"), progDir + "/tools/as");
  // The prefix is found behind the quotes and in small letters too.
  EXPECT_EQ(SpawnCommandPath(env, "\"progdir:as\""), progDir + "/as");
}

TEST(OsRun, ProcessNameCarriesTheOwnProcessIdentifier) {
  const std::string suffix = "-" + std::to_string(::getpid());
  EXPECT_EQ(SpawnProcessName("Quarvel-as"), "Quarvel-as" + suffix);
  EXPECT_EQ(SpawnProcessName(""), "spawn$" + suffix);
  const std::string longName = SpawnProcessName(std::string(200, 'n'));
  // A long name is cut to make room for the suffix, which stays whole: with a four-digit
  // identifier, 125 characters of the name and 5 of the suffix.
  EXPECT_EQ(longName.size(), 130u);
  EXPECT_TRUE(longName.ends_with(suffix));
}

TEST(OsRun, ProgramsAreFoundOnTheSearchPathAsExecWouldRunThem) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("quarvel_path");
  const fs::path& root = scratch.path();
  // "tool" as a directory, as a file that may not be executed, as an
  // executable file; and a directory without it.
  fs::create_directories(root / "dir" / "tool");
  fs::create_directories(root / "plain");
  std::ofstream(root / "plain" / "tool") << "#!/bin/sh\n";
  // No execute bit is set for anyone, so the case holds for root as well.
  fs::permissions(root / "plain" / "tool", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root / "exec");
  std::ofstream(root / "exec" / "tool") << "#!/bin/sh\n";
  fs::permissions(root / "exec" / "tool", fs::perms::owner_all);
  fs::create_directories(root / "empty");
  const std::string dir = (root / "dir").string(), plain = (root / "plain").string(),
                    exec = (root / "exec").string(), empty = (root / "empty").string(),
                    nowhere = (root / "nowhere").string();
  struct Case {
    std::string name, program, searchPath, found;
    int error;
  };
  // EACCES tells that something of the name was met but could not be run, even if another
  // directory had nothing; ENOENT that nothing was met. A slash at the end of a directory is not
  // doubled, and a name with a slash comes back unchanged though no such file exists.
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
    // Neither success nor an errno value, so a lookup that leaves error unset is noticed.
    int error = -1;
    EXPECT_EQ(host::FindProgram(c.program, c.searchPath, error), c.found);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace quarvel
