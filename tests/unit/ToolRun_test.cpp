#include "output/ToolRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Failed.h"
#include "ScratchDir.h"
#include "output/LinkScript.h"
#include "platform/Environment.h"
#include "platform/FileLock.h"
#include "platform/Interrupt.h"
#include "platform/Process.h"
#include "platform/TempDir.h"
#include "platform/ToolDir.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Tools "as" and "ld" behind a tool prefix of their own: each writes its
// arguments, one per line, to the file named by TOOL_RECORD, makes the
// files named after -o and -Map, and exits with TOOL_EXIT (0 when unset).
// "T:" is a directory of the fixture, which is the current directory too.
class ToolRunTest : public ::testing::Test {
 protected:
  ToolRunTest() {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "tmp");
    for (const char* tool : {"as", "ld"}) {
      WriteScript(root / "bin" / tool,
                  "prev=\nfor word in \"$@\"; do printf '%s\\n' \"$word\"\n"
                  "  case $prev in -o|-Map) printf '%s' \"$0\" > \"$word\" ;; esac; prev=$word\n"
                  "done > \"$TOOL_RECORD\"\nexit ${TOOL_EXIT:-0}\n");
    }
    fs::current_path(root);
    record = root / "record";
    prefix = (root / "bin").string() + "/";
    SetEnv("TOOL_RECORD", record.string());
    ::unsetenv("TOOL_EXIT");
    options.env = Environment(prefix);
    options.program = "Hello";
  }
  ~ToolRunTest() override {
    for (const char* name : {"TOOL_RECORD", "TOOL_EXIT"}) ::unsetenv(name);
    fs::current_path(before);
  }

  // The word that a tool gets for its output name: the name in the tool
  // directory that the tool gets first.
  static std::string ToolWord(const std::string& name) {
    return "/proc/self/fd/" + std::to_string(platform::kChildDirectoryFd) + "/" +
           fs::path(name).filename().string();
  }

  // The environment of the tools under prefix, with "T:" in the fixture.
  platform::Environment Environment(const std::string& toolPrefix) const {
    platform::Environment env;
    env.toolPrefix = toolPrefix;
    // The user id in the name follows the pattern of a temporary directory per user, but below the
    // fixture's root, so a run leaves the real one alone.
    env.tempDir = (root / "tmp").string() + "/quarvel-" + std::to_string(::getuid()) + "/";
    return env;
  }

  // The paths of the link of the settings, "T:" in the fixture.
  LinkPaths Paths() const { return LinkPathsOf(options, platform::TempDir(options.env).value()); }

  // The runs of the tools' commands of the options, on the fixture's console.
  Expected<void> Assemble() {
    return Outcome(RunTool(AssemblerCommand(options, Paths()), console, errors));
  }
  Expected<void> Link() {
    return Outcome(RunTool(LinkerCommand(options, Paths()), console, errors));
  }
  static Expected<void> Outcome(Expected<std::vector<platform::PlacedFile>> run) {
    if (run) return {};
    return std::move(run.error());
  }

  // An existing value is overwritten, so a test may call this more than once for the same name.
  static void SetEnv(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
  }

  static void WriteScript(const fs::path& path, const std::string& body) {
    // The unnamed stream closes at the end of this statement, so the script is complete before its
    // mode is set and before a tool run starts it.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }

  // Gives the words of the latest run, as a script truncates the record when it starts. A word
  // that held a newline would come back as two, and a missing record gives no words.
  Words Recorded() const {
    std::ifstream in(record);
    Words words;
    for (std::string line; std::getline(in, line);) words.push_back(line);
    return words;
  }

  std::ostringstream console;
  std::ostringstream errors;
  fs::path before = fs::current_path();
  ScratchDir scratch{"quarvel_tools"};
  const fs::path& root = scratch.path();
  LinkOptions options;
  fs::path record;
  std::string prefix;
};

TEST_F(ToolRunTest, AssemblerLineHasTwoBlanksAfterAs) {
  struct Case {
    std::string outDir;
    std::string echoed;
    Words words;
  };
  // The startup object goes to a tool directory and is then in place.
  const std::string object = ToolWord("Hello_start.o");
  const std::vector<Case> cases = {
      {"", " -o Hello_start.o Hello_start.asm", {"-o", object, "Hello_start.asm"}},
      {"Work:out/",
       " -o Work:out/Hello_start.o Work:out/Hello_start.asm",
       {"-o", object, "Work:out/Hello_start.asm"}},
      // A file name that begins with "-" is not taken for an option.
      {"-out/",
       " -o ./-out/Hello_start.o ./-out/Hello_start.asm",
       {"-o", object, "./-out/Hello_start.asm"}},
  };
  for (const auto& c : cases) {
    console.str("");
    options.outDir = c.outDir;
    if (!c.outDir.empty()) fs::create_directories(root / c.outDir);
    EXPECT_TRUE(Assemble());
    EXPECT_EQ(console.str(), prefix + "as " + c.echoed + "\n");
    EXPECT_EQ(Recorded(), c.words);
  }
}

TEST_F(ToolRunTest, LinkerLinesFollowTheOptions) {
  ASSERT_TRUE(platform::TempDir(options.env));
  const std::string script = Paths().linkScript;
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
    options.libraries.assign(c.numLibs, "lib");
    options.usesLibm = c.libm;
    options.usesLibc = c.libc;
    options.inclDbg = c.inclDbg;
    options.outDir = c.outDir;
    options.mapFile = c.map;
    if (!c.outDir.empty()) fs::create_directories(root / c.outDir);
    EXPECT_TRUE(Link());
    EXPECT_EQ(console.str(), prefix + "ld " + c.echoed + "\n");
    // The words are the echoed line split at its blanks (no word holds
    // one), each output's name in the tool directory.
    Words expected;
    std::istringstream split(c.echoed);
    for (std::string word; split >> word;) {
      const bool output =
          !expected.empty() && (expected.back() == "-o" || expected.back() == "-Map");
      expected.push_back(output ? ToolWord(word) : word);
    }
    EXPECT_EQ(Recorded(), expected);
    EXPECT_TRUE(fs::is_regular_file(root / (c.outDir + "Hello"))) << "in place";
  }
}

TEST_F(ToolRunTest, ArgumentsReachTheToolLiterally) {
  options.outDir = "My dir & $HOME `x` 'q' \"d\"/";
  options.program = "A;b|c";
  fs::create_directories(root / options.outDir);
  EXPECT_TRUE(Assemble());
  EXPECT_EQ(Recorded(),
            (Words{"-o", ToolWord("A;b|c_start.o"), options.outDir + "A;b|c_start.asm"}));
  EXPECT_TRUE(fs::exists(root / options.outDir / "A;b|c_start.o"));
  EXPECT_TRUE(Link());
  EXPECT_EQ(Recorded().at(1), ToolWord("A;b|c"));
  EXPECT_TRUE(fs::exists(root / options.outDir / "A;b|c"));
}

TEST_F(ToolRunTest, ANonZeroReturnCodeIsAFailure) {
  SetEnv("TOOL_EXIT", "5");
  const Expected<void> assembled = Assemble();
  ASSERT_FALSE(assembled);
  EXPECT_EQ(assembled.error().Text(), prefix + "as: exit status 5");
  EXPECT_TRUE(test::Failed(Link()));
  const Expected<platform::ProgramEnd> end = platform::RunProgram(prefix + "as", {}, "");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 5);
}

TEST_F(ToolRunTest, AMissingToolIsNotStarted) {
  options.env = Environment((root / "nowhere").string() + "/");
  EXPECT_TRUE(test::Failed(Assemble()));
  // The command line is echoed even so.
  EXPECT_EQ(console.str(), (root / "nowhere").string() + "/as  -o Hello_start.o Hello_start.asm\n");
  const Expected<platform::ProgramEnd> end =
      platform::RunProgram((root / "nowhere" / "as").string(), {"-o"}, "");
  EXPECT_NE(errors.str().find("was not found or cannot be run"), std::string::npos) << errors.str();
  ASSERT_FALSE(end) << "started";
  EXPECT_NE(end.error().message.find("No such file"), std::string::npos) << end.error().message;
}

TEST_F(ToolRunTest, AToolKilledByASignalFails) {
  WriteScript(root / "bin" / "ld", "kill -KILL $$\n");
  EXPECT_TRUE(test::Failed(Link()));
  EXPECT_NE(errors.str().find("Quarvel-ld-"), std::string::npos) << "labelled: " << errors.str();
  const Expected<platform::ProgramEnd> end = platform::RunProgram(prefix + "ld", {}, "");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 128 + 9);
  EXPECT_NE(end->SignalText().find("signal 9"), std::string::npos) << end->SignalText();
}

// A tool writes in a tool directory of the run's own; its output is renamed
// into place once it succeeded, so a failed run leaves the file before as
// it was and nothing of its own, but the map file.
TEST_F(ToolRunTest, AFailedToolLeavesTheFileBeforeAsItWas) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  options.outDir = out.string() + "/";
  options.mapFile = "Hello.map";
  const std::string program = (out / "Hello").string();
  struct Case {
    std::string name, ld;
    bool old;          // a program of the name is there before
    std::string left;  // what stands at the name afterwards ("" for nothing)
  };
  const std::vector<Case> cases = {
      {"written, then failed", "printf part > \"$2\"; for m; do :; done; echo map > \"$m\"; exit 1",
       false, ""},
      {"rewritten, then failed",
       "printf part > \"$2\"; for m; do :; done; echo map > \"$m\"; exit 1", true, "old"},
      {"written, then killed",
       "printf part > \"$2\"; for m; do :; done; echo map > \"$m\"; kill -KILL $$", true, "old"},
      {"failed before writing", "exit 1", true, "old"},
      {"finished", "printf new > \"$2\"; for m; do :; done; echo map > \"$m\"", true, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.str("");
    fs::remove(program);
    fs::remove(out / "Hello.map");
    if (c.old) std::ofstream(program) << "old";
    WriteScript(root / "bin" / "ld", c.ld + "\n");
    EXPECT_EQ(!test::Failed(Link()), c.left == "new");
    std::ifstream in(program);
    std::stringstream left;
    left << in.rdbuf();
    EXPECT_EQ(left.str(), c.left);
    EXPECT_EQ(fs::exists(program), !c.left.empty());
    // The map file tells what the failed link did.
    EXPECT_EQ(fs::exists(out / "Hello.map"), c.ld.find("map") != std::string::npos);
    Words entries;
    for (const auto& entry : fs::directory_iterator(out))
      entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    Words expected;
    if (!c.left.empty()) expected.push_back("Hello");
    if (c.ld.find("map") != std::string::npos) expected.push_back("Hello.map");
    EXPECT_EQ(entries, expected) << "no tool directory is left";
  }
  // A tool that succeeded without writing its output leaves the file
  // before as it was.
  WriteScript(root / "bin" / "ld", "exit 0\n");
  EXPECT_TRUE(Link());
  std::ifstream in(program);
  std::stringstream left;
  left << in.rdbuf();
  EXPECT_EQ(left.str(), "new");
}

// A file that an earlier run put in place and the tool reads (the startup
// object for ld) must still be there as it was put: replaced, or renamed
// away and back, while the tool ran, the tool's output is not put in place.
TEST_F(ToolRunTest, AHeldFileChangedWhileTheToolRanKeepsItsOutputOut) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  options.outDir = out.string() + "/";
  const std::string object = (out / "Hello_start.o").string();
  const std::string program = (out / "Hello").string();
  struct Case {
    std::string name, during;  // what a command does to the object while ld runs
    bool placed;
  };
  const std::vector<Case> cases = {
      {"left alone", "true", true},
      {"replaced", "rm \"$O\"; echo theirs > \"$O\"", false},
      // Once the clock has moved on from the time the object was put in
      // place, so that the change time can tell.
      {"renamed away and back",
       "until [ \"$(stat -c %z \"$O\")\" != \"$(: > \"$O.t\"; stat -c %z \"$O.t\")\" ]; do :; "
       "done; "
       "mv \"$O\" \"$O.x\"; mv \"$O.x\" \"$O\"",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.str("");
    fs::remove(program);
    WriteScript(root / "bin" / "as", "printf obj > \"$2\"\n");
    Expected<std::vector<platform::PlacedFile>> assembled =
        RunTool(AssemblerCommand(options, Paths()), console, errors);
    ASSERT_TRUE(assembled);
    ASSERT_EQ(assembled->size(), 1u);
    EXPECT_EQ(assembled->front().path, object);
    WriteScript(root / "bin" / "ld", "O='" + object + "'; " + c.during + "; printf new > \"$2\"\n");
    ToolCommand linker = LinkerCommand(options, Paths());
    linker.held = *assembled;
    const Expected<void> linked = Outcome(RunTool(linker, console, errors));
    EXPECT_EQ(!test::Failed(linked), c.placed) << errors.str();
    EXPECT_EQ(fs::exists(program), c.placed);
    if (!c.placed) {
      EXPECT_NE(errors.str().find(object + ": "), std::string::npos) << errors.str();
      EXPECT_NE(errors.str().find("while ld ran, so its output is not put in place"),
                std::string::npos)
          << errors.str();
    }
  }
}

// Once the run is interrupted, no tool starts and no link waits for its
// turn: each answers the interrupt error, on which the driver ends the run.
// In a child process, so that the interrupt stays the child's.
TEST_F(ToolRunTest, AfterAnInterruptNoToolStartsAndNoTurnIsWaitedFor) {
  const std::string lock = (root / "Hello.lnk.lock").string();
  platform::FileLock held;
  // The parent holds the lock before the child asks for it, so the child's own Acquire meets a
  // lock that is taken and has a reason to wait.
  ASSERT_TRUE(held.Acquire(lock, std::chrono::seconds(1), {}));
  EXPECT_EXIT(
      {
        ::signal(SIGTERM, SIG_DFL);
        platform::InstallInterruptHandler();
        ::raise(SIGTERM);
        const Expected<void> assembled = Assemble();
        platform::FileLock turn;
        const Expected<void> taken = turn.Acquire(lock, std::chrono::seconds(1), {});
        const bool interrupted = !assembled && assembled.error().interrupted && !taken &&
                                 taken.error().interrupted && taken.error().file == lock;
        const bool started = !console.str().empty() || fs::exists(record);
        std::cerr << (interrupted ? "" : "not the interrupt error ") << (started ? "started" : "")
                  << std::flush;
        std::exit(interrupted && !started ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(ToolRunTest, TheToolsOutputComesAfterTheEcho) {
  // The tool writes to the same standard output as the echo; what was
  // written before the run must be out of the buffer first.
  WriteScript(root / "bin" / "as", "echo child; : > \"$2\"\n");
  const fs::path out = root / "stdout";
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  LinkOptions onStdout;
  onStdout.env = Environment(prefix);
  onStdout.program = "Hello";
  std::cout << "before\n";
  const Expected<void> ran =
      Outcome(RunTool(AssemblerCommand(onStdout, LinkPathsOf(onStdout, "T:")), std::cout, errors));
  std::cout.flush();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(ran);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "before\n" + prefix + "as  -o Hello_start.o Hello_start.asm\nchild\n");
}

}  // namespace
}  // namespace quarvel

namespace quarvel {
namespace {

// The tools' warnings about quarvel's own text, and everything else they
// say, as a quiet link sorts them: each case a tool, its error output, and
// what is noise (the rest goes to the error output, in order).
TEST(QuietTools, OnlyTheWarningsAboutQuarvelsOwnTextAreNoise) {
  ToolCommand as;
  as.tool = "as";
  as.ownText = "out/P_start.asm";
  ToolCommand ld;
  ld.tool = "ld";
  ld.ownText = "/tmp/quarvel-0/P.lnk";
  const std::string header = "out/P_start.asm: Assembler messages:\n";
  const std::string own = "out/P_start.asm:29: Warning: invalid register expression\n";
  const std::string scriptWarning =
      "powerpc-linux-gnu-ld: warning: /tmp/quarvel-0/P.lnk contains output sections; did you "
      "forget -T?\n";
  struct Case {
    const char* what;
    const ToolCommand& command;
    std::string text, err, noise;
  };
  const Case cases[] = {
      {"the header goes with its lines", as, header + own + own, "", header + own + own},
      {"another warning keeps the header", as,
       header + own + "out/P_start.asm:40: Warning: something else\n",
       header + "out/P_start.asm:40: Warning: something else\n", own},
      {"an error stays", as, header + "out/P_start.asm:7: Error: bad\n",
       header + "out/P_start.asm:7: Error: bad\n", ""},
      {"the warning on another file stays", as,
       "M.s: Assembler messages:\nM.s:29: Warning: invalid register expression\n",
       "M.s: Assembler messages:\nM.s:29: Warning: invalid register expression\n", ""},
      {"a source whose name starts the same stays", as,
       "out/P_start.asm.x:29: Warning: invalid register expression\n",
       "out/P_start.asm.x:29: Warning: invalid register expression\n", ""},
      {"no line number, no noise", as, "out/P_start.asm:: Warning: invalid register expression",
       "out/P_start.asm:: Warning: invalid register expression", ""},
      {"a header without lines stays", as, header, header, ""},
      {"the last line without its line feed", as, header + own.substr(0, own.size() - 1), "",
       header + own.substr(0, own.size() - 1)},
      {"ld's warning about its script", ld, scriptWarning + "ld: a real problem\n",
       "ld: a real problem\n", scriptWarning},
      {"ld's warning about another script stays", ld,
       "ld: warning: other.lnk contains output sections; did you forget -T?\n",
       "ld: warning: other.lnk contains output sections; did you forget -T?\n", ""},
      {"the assembler's warning from ld stays", ld, own, own, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream err, noise;
    SortToolErrors(c.command, c.text, err, noise);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(noise.str(), c.noise);
  }
}

}  // namespace
}  // namespace quarvel
