#include "platform/SpawnNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/Environment.h"
#include "platform/FileTests.h"

namespace quarvel {
namespace {

TEST(SpawnNames, CommandPathDropsQuotesAndResolvesProgdir) {
  Environment env;
  env.programDir = ::testing::TempDir();
  const std::string progDir = FullPath(env.programDir);
  ASSERT_FALSE(progDir.empty());
  EXPECT_EQ(SpawnCommandPath(env, "\"/usr/bin/as\""), "/usr/bin/as");
  EXPECT_EQ(SpawnCommandPath(env, "/usr/bin/as"), "/usr/bin/as");
  EXPECT_EQ(SpawnCommandPath(env, "\"a"), "\"a");
  EXPECT_EQ(SpawnCommandPath(env, "PROGDIR:tools/as"), progDir + "/tools/as");
  EXPECT_EQ(SpawnCommandPath(env, "\"progdir:as\""), progDir + "/as");
}

TEST(SpawnNames, ProcessNameCarriesTheOwnProcessIdentifier) {
  const std::string suffix = "-" + std::to_string(::getpid());
  EXPECT_EQ(SpawnProcessName("Quarvel-as"), "Quarvel-as" + suffix);
  EXPECT_EQ(SpawnProcessName(""), "spawn$" + suffix);
  const std::string longName = SpawnProcessName(std::string(200, 'n'));
  EXPECT_EQ(longName.size(), 130u);
  EXPECT_TRUE(longName.ends_with(suffix));
}

}  // namespace
}  // namespace quarvel
