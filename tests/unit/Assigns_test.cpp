#include "platform/Assigns.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Environment.h"
#include "platform/FileTests.h"

namespace quarvel {
namespace {

// The environment of this test program, as the driver reads it.
const platform::Environment env = platform::ReadEnvironment("quarvel_unit_tests");

TEST(ResolveAssign, ProgdirIsTheDirectoryOfTheRunningProgram) {
  EXPECT_EQ(FullPath(ResolveAssign(env, "PROGDIR:")),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace quarvel
