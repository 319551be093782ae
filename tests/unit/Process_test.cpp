#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "platform/ProgramSearch.h"

namespace quarvel::host {
namespace {

// The search path of this test program, as a run reads it.
const std::string kSearchPath = SearchPathOf(std::getenv("PATH"));

TEST(Process, AProgramThatCannotBeExecutedIsNotStarted) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("quarvel_exec");
  const fs::path plain = scratch.path() / "plain";
  std::ofstream(plain) << "#!/bin/sh\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // The code is ENOENT only for a program that is not there: an error file
  // that cannot be made (in a directory that is not there, too) is not.
  const std::string noDir = (scratch.path() / "none" / "err").string();
  struct Case {
    std::string program, errorFile, error;
    int code;
  };
  const std::vector<Case> cases = {
      {(scratch.path() / "missing").string(), "", "No such file or directory", ENOENT},
      {plain.string(), "", "Permission denied", EACCES},
      {scratch.path().string(), "", "Permission denied", EACCES},
      {"quarvel-no-such-program", "", "No such file or directory", ENOENT},
      {"sh", noDir, "cannot open its error file " + noDir + ": No such file or directory", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const Expected<ProgramEnd> end =
        RunProgram(c.program, {"-c", "exit 0"}, kSearchPath, c.errorFile);
    ASSERT_FALSE(end) << "started";
    EXPECT_EQ(end.error().Text(), c.program + ": " + c.error);
    EXPECT_EQ(end.error().errnum, c.code);
  }
  const Expected<ProgramEnd> exited = RunProgram("sh", {"-c", "exit 3"}, kSearchPath);
  ASSERT_TRUE(exited);
  EXPECT_EQ(exited->status, 3);
  EXPECT_FALSE(exited->Succeeded());
}

// The child's masks of blocked and ignored signals, as its /proc status
// shows them (read by the program that the child runs, through exec).
TEST(Process, TheChildHasTheCallersMaskAndSigxfszAtItsDefault) {
  const ScratchDir scratch("quarvel_masks");
  const std::string record = (scratch.path() / "status").string();
  struct sigaction ignore = {}, xfsz = {}, usr1 = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &xfsz);
  ::sigaction(SIGUSR1, &ignore, &usr1);
  const Expected<ProgramEnd> end =
      RunProgram("sh", {"-c", "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > \"$0\"", record},
                 kSearchPath);
  ::sigaction(SIGXFSZ, &xfsz, nullptr);
  ::sigaction(SIGUSR1, &usr1, nullptr);
  ASSERT_TRUE(end) << end.error().Text();
  ASSERT_TRUE(end->Succeeded());
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  unsigned long long expectedBlocked = 0;
  for (int signal = 1; signal <= 64; ++signal)
    if (::sigismember(&mask, signal) == 1) expectedBlocked |= 1ull << (signal - 1);
  std::ifstream in(record);
  std::string field, value;
  in >> field >> value;
  EXPECT_EQ(field, "SigBlk:");
  EXPECT_EQ(std::stoull(value, nullptr, 16), expectedBlocked);
  in >> field >> value;
  ASSERT_EQ(field, "SigIgn:");
  const unsigned long long ignored = std::stoull(value, nullptr, 16);
  EXPECT_EQ(ignored >> (SIGXFSZ - 1) & 1, 0u) << value;
  EXPECT_EQ(ignored >> (SIGUSR1 - 1) & 1, 1u) << value;
}

}  // namespace
}  // namespace quarvel::host
