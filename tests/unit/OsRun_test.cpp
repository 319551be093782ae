#include "platform/OsRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Host.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

TEST(OsRun, CommandPathDropsQuotesAndResolvesProgdir) {
  const std::string progDir = host::FullPath(host::ProgramDir());
  ASSERT_FALSE(progDir.empty());
  EXPECT_EQ(SpawnCommandPath("\"/usr/bin/as\""), "/usr/bin/as");
  EXPECT_EQ(SpawnCommandPath("/usr/bin/as"), "/usr/bin/as");
  EXPECT_EQ(SpawnCommandPath("\"a"), "\"a");
  EXPECT_EQ(SpawnCommandPath("PROGDIR:tools/as"), progDir + "/tools/as");
  EXPECT_EQ(SpawnCommandPath("\"progdir:as\""), progDir + "/as");
}

TEST(OsRun, ProcessNameCarriesTheOwnProcessIdentifier) {
  const std::string suffix = "-" + std::to_string(::getpid());
  EXPECT_EQ(SpawnProcessName("Quarvel-as"), "Quarvel-as" + suffix);
  EXPECT_EQ(SpawnProcessName(""), "spawn$" + suffix);
  const std::string longName = SpawnProcessName(std::string(200, 'n'));
  EXPECT_EQ(longName.size(), 130u);
  EXPECT_TRUE(longName.ends_with(suffix));
}

TEST(OsRun, ChildOutputComesAfterTheEcho) {
  // The child writes to the same standard output; what was written before
  // the run must be out of the buffer first.
  const fs::path out =
      fs::path(::testing::TempDir()) / ("quarvel_order_" + std::to_string(::getpid()));
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::cout.flush();
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  std::cout << "echo line\n";
  int returnCode = -1;
  const bool started = Spawn("printf", {"child\\n"}, "t", SpawnMode::Inherit, returnCode);
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(started);
  EXPECT_EQ(returnCode, 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "echo line\nchild\n");
  fs::remove(out);
}

}  // namespace
}  // namespace quarvel
