#include "output/ToolRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "output/LinkScript.h"
#include "platform/Host.h"
#include "platform/OsRun.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Tools "as" and "ld" behind a tool prefix of their own: each writes its
// arguments, one per line, to the file named by TOOL_RECORD and exits with
// TOOL_EXIT (0 when unset). "T:" is a directory of the fixture.
class ToolRunTest : public ::testing::Test {
 protected:
  ToolRunTest() : ctx(console) {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "tmp");
    for (const char* tool : {"as", "ld"}) {
      WriteScript(root / "bin" / tool,
                  "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$TOOL_RECORD\"\n"
                  "exit ${TOOL_EXIT:-0}\n");
    }
    record = root / "record";
    prefix = (root / "bin").string() + "/";
    SetEnv("QUARVEL_TOOLPREFIX", prefix);
    SetEnv("TOOL_RECORD", record.string());
    if (const char* tmp = std::getenv("TMPDIR")) savedTmpDir = tmp;
    SetEnv("TMPDIR", (root / "tmp").string());
    ::unsetenv("TOOL_EXIT");
    ctx.PgmModName = "Hello";
  }
  ~ToolRunTest() override {
    for (const char* name : {"QUARVEL_TOOLPREFIX", "TOOL_RECORD", "TOOL_EXIT"}) ::unsetenv(name);
    if (savedTmpDir)
      SetEnv("TMPDIR", *savedTmpDir);
    else
      ::unsetenv("TMPDIR");
  }

  static void SetEnv(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
  }

  static void WriteScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }

  Words Recorded() const {
    std::ifstream in(record);
    Words words;
    for (std::string line; std::getline(in, line);) words.push_back(line);
    return words;
  }

  std::ostringstream console;
  Context ctx;
  ScratchDir scratch{"quarvel_tools"};
  const fs::path& root = scratch.path();
  fs::path record;
  std::string prefix;
  std::optional<std::string> savedTmpDir;
};

TEST_F(ToolRunTest, AssemblerLineHasTwoBlanksAfterAs) {
  struct Case {
    std::string outDir;
    std::string echoed;
    Words words;
  };
  const std::vector<Case> cases = {
      {"", " -o Hello_start.o Hello_start.asm", {"-o", "Hello_start.o", "Hello_start.asm"}},
      {"Work:out/",
       " -o Work:out/Hello_start.o Work:out/Hello_start.asm",
       {"-o", "Work:out/Hello_start.o", "Work:out/Hello_start.asm"}},
      // A file name that begins with "-" is not taken for an option.
      {"-out/",
       " -o ./-out/Hello_start.o ./-out/Hello_start.asm",
       {"-o", "./-out/Hello_start.o", "./-out/Hello_start.asm"}},
  };
  for (const auto& c : cases) {
    console.str("");
    ctx.OutDir = c.outDir;
    EXPECT_TRUE(RunAssembler(ctx));
    EXPECT_EQ(console.str(), prefix + "as " + c.echoed + "\n");
    EXPECT_EQ(Recorded(), c.words);
  }
}

TEST_F(ToolRunTest, LinkerLinesFollowTheSettings) {
  const std::string script = LnkFilePath("Hello");
  ASSERT_FALSE(script.empty());
  struct Case {
    std::string name;
    unsigned numLibs;
    bool libm, libc, inclDbg;
    std::string outDir, map;
    std::string echoed;  // after "ld "
  };
  const std::vector<Case> cases = {
      {"debug info kept", 0, false, false, true, "", "", "-o Hello " + script + " -q -nostdlib"},
      {"locals discarded", 0, false, false, false, "", "",
       "-o Hello " + script + " -q -nostdlib -x"},
      {"libm with map", 1, true, false, false, "", "Hello.map",
       "-o Hello --defsym __set_errno=SystemRTS$HALTX " + script +
           " -q -nostdlib -x -Map Hello.map"},
      {"libc", 1, false, true, true, "", "",
       "-o Hello --defsym INewlib=CNewLib$_data " + script + " -q -nostdlib"},
      {"libm and libc named together", 1, true, true, true, "", "",
       "-o Hello --defsym __set_errno=SystemRTS$HALTX " + script + " -q -nostdlib"},
      {"another library", 1, false, false, true, "", "", "-o Hello " + script + " -q -nostdlib"},
      {"output directory", 0, false, false, false, "Work:out/", "Hello.map",
       "-o Work:out/Hello " + script + " -q -nostdlib -x -Map Work:out/Hello.map"},
      {"output directory with a leading dash", 0, false, false, true, "-out/", "Hello.map",
       "-o ./-out/Hello " + script + " -q -nostdlib -Map ./-out/Hello.map"},
      {"map file with a leading dash", 0, false, false, true, "", "-x.map",
       "-o Hello " + script + " -q -nostdlib -Map ./-x.map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.str("");
    ctx.NumLinkLibs = c.numLibs;
    ctx.UseLibm = c.libm;
    ctx.UseLibc = c.libc;
    ctx.InclDbg = c.inclDbg;
    ctx.OutDir = c.outDir;
    ctx.MapFileName = c.map;
    EXPECT_TRUE(RunLinker(ctx, ctx.OutDir, "Hello"));
    EXPECT_EQ(console.str(), prefix + "ld " + c.echoed + "\n");
    // The words are the echoed line split at its blanks (no word holds one).
    Words expected;
    std::istringstream split(c.echoed);
    for (std::string word; split >> word;) expected.push_back(word);
    EXPECT_EQ(Recorded(), expected);
  }
}

TEST_F(ToolRunTest, ArgumentsReachTheToolLiterally) {
  ctx.OutDir = "My dir & $HOME `x` 'q' \"d\"/";
  ctx.PgmModName = "A;b|c";
  EXPECT_TRUE(RunAssembler(ctx));
  EXPECT_EQ(Recorded(),
            (Words{"-o", ctx.OutDir + "A;b|c_start.o", ctx.OutDir + "A;b|c_start.asm"}));
  EXPECT_TRUE(RunLinker(ctx, ctx.OutDir, ctx.PgmModName));
  EXPECT_EQ(Recorded().at(1), ctx.OutDir + "A;b|c");
}

TEST_F(ToolRunTest, ANonZeroReturnCodeIsAFailure) {
  SetEnv("TOOL_EXIT", "5");
  EXPECT_FALSE(RunAssembler(ctx));
  EXPECT_FALSE(RunLinker(ctx, "", "Hello"));
  int returnCode = 0;
  EXPECT_TRUE(Spawn(prefix + "as", {}, "Quarvel-as", SpawnMode::Inherit, returnCode));
  EXPECT_EQ(returnCode, 5);
}

TEST_F(ToolRunTest, AMissingToolIsNotStarted) {
  SetEnv("QUARVEL_TOOLPREFIX", (root / "nowhere").string() + "/");
  EXPECT_FALSE(RunAssembler(ctx));
  // The command line is echoed even so.
  EXPECT_EQ(console.str(), (root / "nowhere").string() + "/as  -o Hello_start.o Hello_start.asm\n");
  int returnCode = 0;
  std::string why;
  EXPECT_FALSE(Spawn((root / "nowhere" / "as").string(), {"-o"}, "Quarvel-as", SpawnMode::Inherit,
                     returnCode, &why));
  EXPECT_EQ(returnCode, -1);
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST_F(ToolRunTest, AToolKilledByASignalFails) {
  WriteScript(root / "bin" / "ld", "kill -KILL $$\n");
  EXPECT_FALSE(RunLinker(ctx, "", "Hello"));
  int returnCode = 0;
  std::string why;
  EXPECT_TRUE(Spawn(prefix + "ld", {}, "Quarvel-ld", SpawnMode::Inherit, returnCode, &why));
  EXPECT_EQ(returnCode, 128 + 9);
  EXPECT_NE(why.find("signal 9"), std::string::npos) << why;
}

}  // namespace
}  // namespace quarvel
