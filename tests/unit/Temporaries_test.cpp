#include "platform/Temporaries.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchDir.h"

namespace quarvel {
namespace {

// A temporary made from this process's template is one of this host's,
// written by this process.
TEST(Temporaries, AMadeTemporaryNamesItsWriter) {
  const ScratchDir scratch("quarvel_temporaries");
  std::string name = (scratch.path() / "Main_start.asm").string();
  name = TemporaryTemplate(name);
  const int fd = ::mkostemp(name.data(), 0);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string base = std::filesystem::path(name).filename().string();
  EXPECT_EQ(TemporaryWriter(base, HostTag()), ::getpid()) << base;
  const std::string otherHost = HostTag() == "00000000" ? "00000001" : "00000000";
  EXPECT_EQ(TemporaryWriter(base, otherHost), std::nullopt);
}

TEST(Temporaries, OnlyTheExactNamingNamesAWriter) {
  const std::string tag = "0a1b2c3d";
  struct Case {
    std::string name;
    std::optional<long> writer;
  };
  const std::vector<Case> cases = {
      {"Main_start.asm.quarvel-4711-0a1b2c3d-Xy12Zq", 4711},
      {"a.quarvel-1-0a1b2c3d-000000", 1},
      {"x.quarvel-12.quarvel-4711-0a1b2c3d-abcdef", 4711},
      {".quarvel-4711-0a1b2c3d-Xy12Zq", std::nullopt},             // no stem
      {"Main.quarvel-4711-0a1b2c3e-Xy12Zq", std::nullopt},         // another host
      {"Main.quarvel-4711-0a1b2c3d-Xy12Z", std::nullopt},          // five letters
      {"Main.quarvel-4711-0a1b2c3d-Xy12Zq7", std::nullopt},        // seven
      {"Main.quarvel-4711-0a1b2c3d-Xy.2Zq", std::nullopt},         // not a letter
      {"Main.quarvel-4711-0a1b2c3d-Xy12Zq.bak", std::nullopt},     // something after
      {"Main.quarvel--0a1b2c3d-Xy12Zq", std::nullopt},             // no process id
      {"Main.quarvel-0-0a1b2c3d-Xy12Zq", std::nullopt},            // process id 0
      {"Main.quarvel-04711-0a1b2c3d-Xy12Zq", std::nullopt},        // a leading zero
      {"Main.quarvel-99999999999-0a1b2c3d-Xy12Zq", std::nullopt},  // no process id
      {"Main.quarvel-x4711-0a1b2c3d-Xy12Zq", std::nullopt},        // not a number
      {"Main.quarvelo-4711-0a1b2c3d-Xy12Zq", std::nullopt},        // another marker
      {"Main.XXXXXX", std::nullopt},                               // the old naming
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TemporaryWriter(c.name, tag), c.writer);
  }
}

TEST(Temporaries, TheDirectoryOfAPath) {
  EXPECT_EQ(DirectoryOf("out/Main_start.asm"), "out");
  EXPECT_EQ(DirectoryOf("/tmp/quarvel-0/Main.lnk"), "/tmp/quarvel-0");
  EXPECT_EQ(DirectoryOf("Main.d"), ".");
  EXPECT_EQ(DirectoryOf("/Main.d"), "/");
}

}  // namespace
}  // namespace quarvel
