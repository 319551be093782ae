/*
 * Checks what ReadEnvironment makes of the process's variables and of the name the program was
 * started under. Each test sets or unsets variables through ScopedEnv, reads them into a
 * platform::Environment and compares its fields. The second test also lays out a scratch tree of
 * small scripts named like assemblers, so that PATH decides which tool prefix comes back. A
 * variable must be set before the call that is to see it.
 */
#include "platform/Environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "ScratchDir.h"
#include "platform/ProgramSearch.h"

namespace quarvel {
namespace {

TEST(ReadEnvironment, TakesTheVariablesOnceWithTheirDefaults) {
  const std::string uid = std::to_string(::getuid());
  // The expected directory is that of the running test binary, not of the path handed to
  // ReadEnvironment: /usr/local/bin/quarvel below gives only the program name.
  const std::string progDir =
      std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
  {
    ScopedEnv prefix("QUARVEL_TOOLPREFIX", "/opt/cross/ppc-");
    ScopedEnv lib("QUARVEL_M2LIB", "/opt/m2");
    ScopedEnv tmp("TMPDIR", "/var/scratch");
    const platform::Environment set = platform::ReadEnvironment("/usr/local/bin/quarvel");
    EXPECT_EQ(set.toolPrefix, "/opt/cross/ppc-");
    // The missing final slash is added, so /opt/m2 is read as /opt/m2/.
    EXPECT_EQ(set.m2Lib, "/opt/m2/");
    EXPECT_EQ(set.tempDir, "/var/scratch/quarvel-" + uid + "/");
    EXPECT_EQ(set.programDir, progDir);
    EXPECT_EQ(set.programName, "quarvel");
  }
  ScopedEnv lib("QUARVEL_M2LIB", nullptr);
  // An empty TMPDIR counts as an unset one, so the directory falls back to /tmp.
  ScopedEnv tmp("TMPDIR", "");
  const platform::Environment unset = platform::ReadEnvironment("");
  EXPECT_EQ(unset.m2Lib, progDir + "../lib/m2lv3/");
  EXPECT_EQ(unset.tempDir, "/tmp/quarvel-" + uid + "/");
  EXPECT_EQ(unset.programName, "?");
}

// The tool prefix is that of the first cross assembler that a run would
// start, found by the search that starts it: on PATH, an empty PATH being
// the current directory and an unset one the system's default path, and
// never a directory or a file that may not be executed.
TEST(ReadEnvironment, TakesTheToolPrefixOfAnAssemblerThatTheRunWouldStart) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("quarvel_prefix");
  const fs::path& root = scratch.path();
  const auto make = [&](const std::string& dir, const std::string& name, fs::perms perms) {
    fs::create_directories(root / dir);
    std::ofstream(root / dir / name) << "#!/bin/sh\n";
    fs::permissions(root / dir / name, perms);
  };
  make("both", "ppc-amigaos-as", fs::perms::owner_all);
  make("both", "powerpc-linux-gnu-as", fs::perms::owner_all);
  make("linux", "powerpc-linux-gnu-as", fs::perms::owner_all);
  // The preferred name is there but only readable, so the search must pass over it to the second
  // name.
  make("plain", "ppc-amigaos-as", fs::perms::owner_read);
  make("plain", "powerpc-linux-gnu-as", fs::perms::owner_all);
  fs::create_directories(root / "dirs" / "ppc-amigaos-as");
  make("dirs", "powerpc-linux-gnu-as", fs::perms::owner_all);
  fs::create_directories(root / "none");
  ScopedEnv prefix("QUARVEL_TOOLPREFIX", nullptr);
  struct Case {
    std::string name, path, prefix;
  };
  const std::string at = root.string() + "/";
  // With no assembler found the prefix is ppc-amigaos-, the same as when both are found.
  const std::vector<Case> cases = {
      {"both on the path", at + "none:" + at + "both", "ppc-amigaos-"},
      {"only the Linux one", at + "linux", "powerpc-linux-gnu-"},
      {"one that may not be executed", at + "plain", "powerpc-linux-gnu-"},
      {"a directory of the name", at + "dirs", "powerpc-linux-gnu-"},
      {"neither", at + "none", "ppc-amigaos-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv path("PATH", c.path.c_str());
    const platform::Environment read = platform::ReadEnvironment("quarvel");
    EXPECT_EQ(read.searchPath, c.path);
    EXPECT_EQ(read.toolPrefix, c.prefix);
  }
  {
    // This directory holds only the second assembler, so the answer differs from the fallback and
    // shows that the current directory was searched.
    const ScopedCwd cwd(root / "linux");
    ScopedEnv path("PATH", "");
    EXPECT_EQ(platform::ReadEnvironment("quarvel").toolPrefix, "powerpc-linux-gnu-");
  }
  // Unset, PATH is the default path, the current directory not on it.
  const ScopedCwd cwd(root / "both");
  const std::string defaultPath = platform::SearchPathOf(nullptr);
  std::string byDefault;
  {
    // The expected prefix is read with the default path set explicitly, as it depends on the
    // assemblers installed on the machine.
    ScopedEnv path("PATH", defaultPath.c_str());
    byDefault = platform::ReadEnvironment("quarvel").toolPrefix;
  }
  ScopedEnv path("PATH", nullptr);
  const platform::Environment unset = platform::ReadEnvironment("quarvel");
  EXPECT_EQ(unset.searchPath, defaultPath);
  EXPECT_EQ(unset.toolPrefix, byDefault);
}

}  // namespace
}  // namespace quarvel
