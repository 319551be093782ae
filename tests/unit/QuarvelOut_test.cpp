/*
 * Compares the generated PowerPC startup source and the ld script with expected text. OutputTest
 * fills a Context by hand with modules, counters and directories, then Startup or Script opens a
 * channel, runs the writers, closes it and reads the file back. For the startup source the order
 * is intro, calls, finish, since they append to one channel. The module list and its counters must
 * agree, so tests that write several startup files in a loop discard the list and reset the
 * counters between them. Fatal stops are caught by StopMessage and compared as text.
 */
#include "output/QuarvelOut.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

// The message of the fatal stop that action ends in.
template <class Action>
std::string StopMessage(Action&& action) {
  // Only FatalStop is caught; another exception passes through and fails the test by itself. The
  // fixed answer "(no stop)" lets a test also assert that the action returned normally.
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop.message();
  }
  return "(no stop)";
}

// One row of a test's module table, turned into a ModuleInfo by AddModules. dirIndex is a position
// in ObjDirList, counted from 0, and matters to the link script, which puts that directory before
// the object name.
struct Module {
  std::string name;
  bool init = false;
  bool term = false;
  int dirIndex = 0;
};

// A context filled by hand as discovery would leave it, writing into a
// directory of its own.
class OutputTest : public ::testing::Test {
 protected:
  // ctx keeps using the streams given here, so they are declared before it: members are built in
  // declaration order and destroyed in reverse, and the streams must outlive the context.
  OutputTest() : ctx(console, Debugging(&answers, &trace)) {}

  void AddModules(const std::vector<Module>& modules) {
    for (const auto& m : modules) {
      auto info = std::make_unique<ModuleInfo>();
      info->name = m.name;
      info->hasInit = m.init;
      info->hasTerm = m.term;
      info->dirIndex = m.dirIndex;
      // A module is counted in one of three classes or, without a body, in none, so the number of
      // initialisation bodies is NumInitOnly + NumInitAndTerm. kHelloModules gives NumInitOnly 2
      // (Storage, Hello), NumInitAndTerm 1 (StdChans) and NumTermOnly 0. The counters add up over
      // several calls.
      if (m.init && m.term)
        ++ctx.NumInitAndTerm;
      else if (m.init)
        ++ctx.NumInitOnly;
      else if (m.term)
        ++ctx.NumTermOnly;
      ASSERT_TRUE(AddModuleNode(ctx.ModuleList, std::move(info)));
    }
  }

  void AddDirs(const std::vector<std::string>& dirs) {
    for (const auto& d : dirs) ASSERT_TRUE(AddMLName(ctx.ObjDirList, d, NullKey));
  }

  // Writes the startup source as the link sequence does, with fileName as
  // the name the header shows, and answers its text.
  std::string Startup(const std::string& progName, const std::string& outDir = "") {
    // The file itself goes into the scratch directory whatever outDir says; outDir reaches just
    // the name printed in the header. That lets a test use a path such as Work:out/ that does not
    // exist here.
    const std::string path = (dir / (progName + "_start.asm")).string();
    ctx.StartupChan.Open(path);
    IntroStartupFile(ctx, progName, outDir + progName + "_start.asm");
    CallsStartupFile(ctx, progName);
    FinishStartupFile(ctx, kCompilerId);
    // Closing comes before reading, so that text still held by the channel is in the file.
    EXPECT_TRUE(ctx.StartupChan.Close());
    return Read(path);
  }

  std::string Script(const std::string& progName, const std::string& outDir = "") {
    const std::string path = (dir / (progName + ".lnk")).string();
    ctx.LnkChan.Open(path);
    EXPECT_TRUE(DoLnkFile(ctx, outDir, progName));
    EXPECT_TRUE(ctx.LnkChan.Close());
    return Read(path);
  }

  static std::string Read(const fs::path& path) {
    // Binary mode keeps line ends as they were written, which the exact comparisons rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::ostringstream console;
  std::istringstream answers;  // no answers: every trace pause continues
  std::ostringstream trace;
  Context ctx;
  ScratchDir scratch{"quarvel_out"};
  const fs::path& dir = scratch.path();
};

// SystemRTS (no body), Storage (init), StdChans (both), Hello (init).
const std::vector<Module> kHelloModules = {
    {"SystemRTS", false, false, 1},
    {"Storage", true, false, 1},
    {"StdChans", true, true, 1},
    {"Hello", true, false, 0},
};

// The expected source for kHelloModules: 55 fixed lines with the stack cookie, 3 more for each
// initialisation and 6 for each termination. Byte 0 of the data area says that startup has begun,
// and a second entry goes straight to the stop label. Bytes 1 to 3 belong to Storage, StdChans and
// Hello and become 1 before the module's _init call. At the stop label StdChans$_term runs only if
// byte 2 is 1; afterwards the byte becomes 2, because addi reads %r0 as a literal zero in its base
// operand.
std::string HelloStartup(const std::string& fileName, const std::string& cookieLine) {
  return "#" + fileName +
         "\n"
         "#\n"
         "#Created by $VER: Quarvel 0.5 (2.8.2012)\n"
         "#\n"
         "\n"
         "   .section .data, \"aw\", @progbits\n"
         "   .align 2\n"
         "   .globl Hello$_startdata\n"
         "Hello$_startdata:\n"
         ".fill 4, 1, 0\n" +
         cookieLine +
         "\n"
         "   .section .text\n"
         "   .align 2\n"
         "   .globl _start\n"
         "_start:\n"
         "   .globl Hello$_start\n"
         "   .type Hello$_start@function\n"
         "Hello$_start:\n"
         "   #------Entry\n"
         "   mfspr %r0,8\n"
         "   stw %r0,4(%r1)\n"
         "   stwu %r1,-160(%r1)\n"
         "   addi %r11,%r1,160\n"
         "   bl SystemRTS$SaveRegs\n"
         "   stw %r14,8(%r1)\n"
         "   addi %r14,%r1,8\n"
         "   stw %r13,4(%r14)\n"
         "   #------BlockCode\n"
         "   addis %r13,%r0,Hello$_startdata@ha\n"
         "   addi %r13,%r13,Hello$_startdata@l\n"
         "   bl SystemRTS$Startup\n"
         "   lbz %r0,0(%r13)\n"
         "   cmpwi cr0,%r0,0\n"
         "   bne cr0,Hello$_stop\n"
         "   li %r0,1\n"
         "   stb %r0,0(%r13)\n"
         "   li %r0,1\n"
         "   stb %r0,1(%r13)\n"
         "   bl Storage$_init\n"
         "   li %r0,1\n"
         "   stb %r0,2(%r13)\n"
         "   bl StdChans$_init\n"
         "   li %r0,1\n"
         "   stb %r0,3(%r13)\n"
         "   bl Hello$_init\n"
         "   bl SystemRTS$Terminate\n"
         "   .globl Hello$_stop\n"
         "   .type Hello$_stop@function\n"
         "Hello$_stop:\n"
         "   addis %r13,%r0,Hello$_startdata@ha\n"
         "   addi %r13,%r13,Hello$_startdata@l\n"
         "   lbz %r0,2(%r13)\n"
         "   cmpwi cr0,%r0,1\n"
         "   bne cr0,16\n"
         "   bl StdChans$_term\n"
         "   addi %r0,%r0,2\n"
         "   stb %r0,2(%r13)\n"
         "   bl SystemRTS$ExitPgm\n"
         "   #------Exit\n"
         "   lwz %r13,4(%r14)\n"
         "   lwz %r14,0(%r14)\n"
         "   addi %r11,%r1,160\n"
         "   bl SystemRTS$RestoreRegs\n"
         "   lwz %r1,0(%r1)\n"
         "   lwz %r0,4(%r1)\n"
         "   mtspr 8,%r0\n"
         "   bclr 20,lt\n"
         "\n"
         "   .version \"Vantu PPC Mod2 v3.2 Compiler (24.6.2012)\"\n";
}

TEST_F(OutputTest, HelloStartupSourceIsWrittenLineForLine) {
  struct Case {
    std::int32_t minStack;
    std::string outDir;
    std::string cookieLine;
  };
  // A minimum stack of 0 leaves out the whole cookie line, not just its number. The output
  // directory changes the header comment and nothing else in the text.
  const std::vector<Case> cases = {
      {100000, "", ".asciz \"$STACK:100000\"\n"},
      {0, "", ""},
      {100000, "Work:out/", ".asciz \"$STACK:100000\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outDir + " stack " + std::to_string(c.minStack));
    // The fixture lives through the whole loop, so without this reset the second case would list
    // the modules twice and count six initialisation bodies instead of three.
    DiscardList(ctx.ModuleList);
    ctx.NumInitOnly = ctx.NumTermOnly = ctx.NumInitAndTerm = 0;
    AddModules(kHelloModules);
    ctx.MinStack = c.minStack;
    EXPECT_EQ(Startup("Hello", c.outDir), HelloStartup(c.outDir + "Hello_start.asm", c.cookieLine));
  }
}

TEST_F(OutputTest, ALineFeedInThePathStaysInTheHeaderComment) {
  AddModules(kHelloModules);
  // The line feed and the carriage return each come out as a question mark. A raw line feed would
  // end the assembler comment, and .byte 0 would then be assembled as a directive in front of the
  // data section.
  const std::string text = Startup("Hello", "x\n.byte 0 #\r/");
  EXPECT_TRUE(text.starts_with("#x?.byte 0 #?/Hello_start.asm\n#\n")) << text;
}

TEST_F(OutputTest, StartupWithoutAnyInitialisationBodyHasNoGroups) {
  AddModules({{"SystemRTS"}, {"Types"}, {"Empty"}});
  const std::string text = Startup("Empty");
  // With no initialisation body the data area is the single byte for startup itself. No .asciz
  // line follows it because MinStack was not set.
  EXPECT_NE(text.find("\nEmpty$_startdata:\n.fill 1, 1, 0\n\n   .section .text\n"),
            std::string::npos);
  EXPECT_NE(text.find("   stwu %r1,-160(%r1)\n   addi %r11,%r1,160\n"), std::string::npos);
  // Line 38 follows line 37, line 44 follows line 43.
  EXPECT_NE(text.find("   stb %r0,0(%r13)\n   bl SystemRTS$Terminate\n"), std::string::npos);
  EXPECT_NE(text.find("   addi %r13,%r13,Empty$_startdata@l\n   bl SystemRTS$ExitPgm\n"),
            std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 54);  // lines 1-55 without line 11
  EXPECT_EQ(text.find("_init"), std::string::npos);
  EXPECT_EQ(text.find("_term"), std::string::npos);
}

// 38 modules with an initialisation body, 11 of them (the program module
// among them) also with a termination body.
TEST_F(OutputTest, ThirtyEightModulesGetOneStateByteEachAndMirroredTerminations) {
  std::vector<Module> modules = {{"SystemRTS"}};
  // i % 4 == 1 picks 1, 5, 9 and so on up to 37, which is 10 modules; the program module Main
  // makes 11.
  for (int i = 1; i <= 37; ++i) modules.push_back({"M" + std::to_string(i), true, i % 4 == 1});
  modules.push_back({"Main", true, true});
  AddModules(modules);
  ASSERT_EQ(ctx.NumInitAndTerm, 11u);
  ctx.MinStack = 100000;
  const std::string text = Startup("Main");

  // 39 bytes are one for startup and 38 for the modules. The frame is 152 + 38 = 190, rounded up
  // to 192, and the same size must appear at entry and at exit, or the registers would be restored
  // from the wrong place.
  EXPECT_NE(text.find("\n.fill 39, 1, 0\n.asciz \"$STACK:100000\"\n"), std::string::npos);
  EXPECT_NE(text.find("   stwu %r1,-192(%r1)\n   addi %r11,%r1,192\n"), std::string::npos);
  EXPECT_NE(text.find("   addi %r11,%r1,192\n   bl SystemRTS$RestoreRegs\n"), std::string::npos);
  EXPECT_NE(text.find("   stb %r0,38(%r13)\n   bl Main$_init\n   bl SystemRTS$Terminate\n"),
            std::string::npos);
  EXPECT_NE(text.find("Main$_startdata@l\n   lbz %r0,38(%r13)\n   cmpwi cr0,%r0,1\n"
                      "   bne cr0,16\n   bl Main$_term\n   addi %r0,%r0,2\n   stb %r0,38(%r13)\n"),
            std::string::npos);

  // The k-th module with an initialisation body owns byte k; the init
  // groups come in ModuleList order, the term groups, with the same bytes,
  // in reverse order after the stop label.
  std::vector<std::pair<std::string, int>> withTerm;
  std::size_t pos = 0;
  int k = 0;
  for (const auto& m : modules) {
    if (!m.init) continue;
    // The count goes up before it is used because byte 0 is taken by startup itself; M1 therefore
    // owns byte 1 and Main byte 38.
    ++k;
    const std::string group =
        "   li %r0,1\n   stb %r0," + std::to_string(k) + "(%r13)\n   bl " + m.name + "$_init\n";
    // Searching from the previous match makes this a check of order as well as presence. The match
    // need not be stepped over, since the byte number makes each group's text different.
    pos = text.find(group, pos);
    ASSERT_NE(pos, std::string::npos) << group;
    if (m.term) withTerm.emplace_back(m.name, k);
  }
  ASSERT_EQ(k, 38);
  ASSERT_EQ(withTerm.size(), 11u);
  // The colon selects the label itself and not the branch to it. From here on the searches see
  // just the part after the label, where the terminations belong.
  pos = text.find("Main$_stop:\n", pos);
  // Reverse order gives Main with byte 38, then M37 with byte 37, M33 with byte 33, and finally M1
  // with byte 1, so a module is terminated before those initialised ahead of it.
  for (auto it = withTerm.rbegin(); it != withTerm.rend(); ++it) {
    const std::string byte = std::to_string(it->second) + "(%r13)\n";
    const std::string group = "   lbz %r0," + byte + "   cmpwi cr0,%r0,1\n   bne cr0,16\n   bl " +
                              it->first + "$_term\n   addi %r0,%r0,2\n   stb %r0," + byte;
    pos = text.find(group, pos);
    ASSERT_NE(pos, std::string::npos) << group;
  }
  // That is 55 + 114 + 66 = 235 lines. The total catches extra or repeated groups, which the
  // searches above would pass over.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 55 + 3 * 38 + 6 * 11);
}

// The expected sizes follow 152 + F rounded up to a multiple of 16, F being the number of
// initialisation bodies. F = 8 gives exactly 160, F = 9 gives 161 and so 176, F = 24 gives exactly
// 176, and F = 25 gives 177 and so 192.
TEST_F(OutputTest, FrameSizeRoundsUpToSixteen) {
  for (const auto& [f, size] :
       std::vector<std::pair<int, int>>{{3, 160}, {8, 160}, {9, 176}, {24, 176}, {25, 192}}) {
    DiscardList(ctx.ModuleList);
    ctx.NumInitOnly = 0;
    std::vector<Module> modules;
    for (int i = 0; i < f; ++i) modules.push_back({"M" + std::to_string(i), true});
    AddModules(modules);
    const std::string text = Startup("P");
    EXPECT_NE(text.find("   stwu %r1,-" + std::to_string(size) + "(%r1)\n"), std::string::npos)
        << "F = " << f;
  }
}

// Line 35 reaches the stop label with a conditional branch while the bytes
// from it to the label (16, and 12 for each initialisation group) fit the
// branch's 32,764-byte reach: up to 2,729 modules with an initialisation
// body. With one more, the inverted condition branches over an
// unconditional branch to the label, and nothing else of the routine
// changes.
TEST_F(OutputTest, StopBranchBeyondTheConditionalBranchesReach) {
  struct Case {
    int inits;
    std::string line35;
  };
  // For 2,729 modules the distance is 16 + 12 * 2,729 = 32,764 bytes, exactly the reach; one more
  // module makes it 32,776. In the long form beq cr0,8 skips itself and the unconditional branch,
  // 4 bytes each, and so goes on with the first start. Termination groups do not count, as they
  // stand after the label.
  const std::vector<Case> cases = {
      {2729, "   bne cr0,P$_stop\n"},
      {2730, "   beq cr0,8\n   b P$_stop\n"},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inits);
    DiscardList(ctx.ModuleList);
    ctx.NumInitOnly = ctx.NumInitAndTerm = 0;
    std::vector<Module> modules = {{"SystemRTS"}};
    for (int i = 1; i <= c.inits; ++i)
      modules.push_back({"M" + std::to_string(i), true, i % 3 == 1});
    AddModules(modules);
    const std::string text = Startup("P");
    EXPECT_NE(text.find("   bl SystemRTS$Startup\n   lbz %r0,0(%r13)\n   cmpwi cr0,%r0,0\n" +
                        c.line35 + "   li %r0,1\n   stb %r0,0(%r13)\n   li %r0,1\n"
                        "   stb %r0,1(%r13)\n   bl M1$_init\n"),
              std::string::npos);
    const std::string k = std::to_string(c.inits);
    EXPECT_NE(text.find("   stb %r0," + k + "(%r13)\n   bl M" + k + "$_init\n"
                        "   bl SystemRTS$Terminate\n   .globl P$_stop\n"),
              std::string::npos);
    const auto lines = std::count(c.line35.begin(), c.line35.end(), '\n');
    // The 53 are the fixed lines without the stack cookie and without the branch, which is 1 line
    // in the near form and 2 in the far one. Terminations fall on i = 1, 4, 7 and so on, so (inits
    // + 2) / 3 is 910 in both cases.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              53 + lines + 3 * c.inits + 6 * ((c.inits + 2) / 3));
    texts.push_back(text);
  }
  // The 2,730th module (initialisation only) adds its state byte and its
  // group; with line 35 put back, the rest is the text of 2,729 modules.
  std::string far = texts[1];
  // Replaces the first occurrence and fails if there is none, so a text that was already different
  // cannot slip through. A failed assertion leaves just this lambda, and the final comparison
  // still runs.
  const auto replace = [&far](const std::string& from, const std::string& to) {
    const auto at = far.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    far.replace(at, from.size(), to);
  };
  replace(cases[1].line35, cases[0].line35);
  // The count is the number of initialisation bodies plus the startup byte. The frame size needs
  // no such replacement: 152 + 2,729 and 152 + 2,730 both round up to 2,896.
  replace("\n.fill 2731, 1, 0\n", "\n.fill 2730, 1, 0\n");
  replace("   li %r0,1\n   stb %r0,2730(%r13)\n   bl M2730$_init\n", "");
  EXPECT_EQ(far, texts[0]);
}

TEST_F(OutputTest, MoreInitialisationBodiesThanSixteenBitFieldsHoldStop) {
  // The limit is on the sum of both counters, and no module list is needed. With 32,600 bodies the
  // frame is 152 + 32,600 = 32,752, already a multiple of 16; one more rounds up to 32,768, which
  // is above 32,767, the largest value a signed 16-bit field holds.
  ctx.NumInitOnly = 32000;
  ctx.NumInitAndTerm = 600;
  EXPECT_EQ(StopMessage([&] { CheckStartupFits(ctx); }), "(no stop)");
  ++ctx.NumInitAndTerm;
  EXPECT_EQ(StopMessage([&] { CheckStartupFits(ctx); }),
            "Too many modules with an initialisation body: 32601 (at most 32600)");
}

TEST_F(OutputTest, VerboseEchoListsTheCallsInOrder) {
  AddModules(kHelloModules);
  ctx.Verbose = true;
  Startup("Hello");
  // The echo names modules by the calls written for them: SystemRTS, which has no body, does not
  // appear, and StdChans appears in both parts.
  EXPECT_EQ(console.str(),
            "---------------------------\n"
            "----- inits -----\n"
            "Storage\nStdChans\nHello\n"
            "----- terms -----\n"
            "StdChans\n");
}

TEST_F(OutputTest, StartupIsSilentWithoutVerbose) {
  AddModules(kHelloModules);
  Startup("Hello");
  EXPECT_EQ(console.str(), "");
}

TEST_F(OutputTest, TraceShowsEntryModulesInitsAndExit) {
  AddModules(kHelloModules);
  ctx.debug.DebugOn();
  Startup("Hello");
  const std::vector<std::string> expected = {"CallsStartupFile ENTER", "CurrentModule SystemRTS",
                                             "CurrentModule Storage",  "DoInit Storage",
                                             "CurrentModule StdChans", "DoInit StdChans",
                                             "CurrentModule Hello",    "DoInit Hello",
                                             "After Init Calls Hello", "Before Postlog ",
                                             "CallsStartupFile EXIT"};
  // The added line feed lets the first trace line match the same pattern as the others. Entries
  // are matched as whole lines and in order, while other trace lines may stand between them.
  const std::string shown = "\n" + trace.str();
  std::size_t pos = 0;
  for (const auto& entry : expected) {
    pos = shown.find("\n" + entry + "\n", pos);
    ASSERT_NE(pos, std::string::npos) << entry << " missing or out of order in\n" << shown;
  }
}

TEST_F(OutputTest, TerminationWithoutInitialisationStopsAfterTheHeader) {
  // Odd has a termination body but no initialisation body, and so no state byte that could tell
  // whether to terminate it. That P does have an initialisation body does not prevent the stop.
  AddModules({{"SystemRTS"}, {"Odd", false, true}, {"P", true}});
  ctx.MinStack = 4000;
  const std::string path = (dir / "P_start.asm").string();
  ASSERT_TRUE(OpenStartupFile(ctx, dir.string() + "/", "P", ctx.StartupFileName));
  EXPECT_EQ(ctx.StartupFileName, path);
  IntroStartupFile(ctx, "P", ctx.StartupFileName);
  EXPECT_EQ(StopMessage([&] { CallsStartupFile(ctx, "P"); }), "FINALLY w/o any BEGIN is NYI");
  ctx.StartupChan.Close();
  const std::string text = Read(path);
  // With the cookie, 19 lines reach up to and including the entry label; no instruction of the
  // routine has been written when the stop comes.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19);
  EXPECT_TRUE(text.ends_with("P$_start:\n"));
}

TEST_F(OutputTest, ModuleNodeWithoutRecordStopsBothWriters) {
  // AddMLName makes a node with a name and no ModuleInfo, unlike AddModuleNode. The writers need
  // the record for bodies and directory index, so both must stop with their own message.
  ASSERT_TRUE(AddMLName(ctx.ModuleList, "Broken", NullKey));
  AddDirs({""});
  ctx.StartupChan.Open((dir / "B_start.asm").string());
  EXPECT_EQ(StopMessage([&] { CallsStartupFile(ctx, "B"); }),
            "ModuleList Bug in CallsStartupFile inits");
  ctx.LnkChan.Open((dir / "B.lnk").string());
  EXPECT_EQ(StopMessage([&] { DoLnkFile(ctx, "", "B"); }), "ModuleList Bug in DoLnkFile");
}

TEST_F(OutputTest, OpenStartupFileReplacesAnExistingFileAndFailsInAMissingDirectory) {
  const fs::path path = dir / "Hello_start.asm";
  // The old text is longer than the new one, so leftovers would show if the file were overwritten
  // in place and not emptied first.
  std::ofstream(path) << "old contents that are longer than nothing\n";
  ASSERT_TRUE(OpenStartupFile(ctx, dir.string() + "/", "Hello", ctx.StartupFileName));
  ctx.StartupChan.Write("x\n");
  ASSERT_TRUE(ctx.StartupChan.Close());
  EXPECT_EQ(Read(path), "x\n");
  std::string name;
  EXPECT_FALSE(OpenStartupFile(ctx, dir.string() + "/missing/", "Hello", name));
  // The attempted path is handed back on failure too.
  EXPECT_EQ(name, dir.string() + "/missing/Hello_start.asm");
}

TEST_F(OutputTest, HelloLinkScriptWithLibm) {
  AddDirs({"", "M2Lv3:"});
  AddModules({{"SystemRTS", false, false, 1},
              {"Types", false, false, 1},
              {"Storage", true, false, 1},
              {"StdChans", true, true, 1},
              {"Hello", true, false, 0}});
  ASSERT_TRUE(AddMLName(ctx.LinkLibList, "libm.a", NullKey));
  ctx.NumLinkLibs = 1;
  // The startup object comes first and takes one of the five places on its line, which pushes
  // Hello.o to the next. Directory 0 is the empty string, so Hello.o has no prefix, while index 1
  // puts M2Lv3: before the others.
  EXPECT_EQ(Script("Hello"),
            "INPUT(Hello_start.o M2Lv3:SystemRTS.o M2Lv3:Types.o M2Lv3:Storage.o "
            "M2Lv3:StdChans.o)\n"
            "INPUT(Hello.o)\n"
            "INPUT(libm.a)\n"
            "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n");
}

TEST_F(OutputTest, LinkScriptPutsFiveItemsOnEachInputLine) {
  AddDirs({"", "lib/"});
  const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  struct Case {
    std::size_t modules;
    std::string expected;
  };
  // The startup object counts as an item: 4 modules fill one line exactly, 9 fill two, and the
  // tenth opens a third. A full last line must not be followed by an empty INPUT().
  const std::vector<Case> cases = {
      {4, "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"},
      {9,
       "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"
       "INPUT(lib/E.o F.o lib/G.o H.o lib/I.o)\n"},
      {10,
       "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"
       "INPUT(lib/E.o F.o lib/G.o H.o lib/I.o)\n"
       "INPUT(J.o)\n"},
  };
  for (const auto& c : cases) {
    DiscardList(ctx.ModuleList);
    std::vector<Module> modules;
    for (std::size_t i = 0; i < c.modules; ++i)
      modules.push_back({names[i], true, false, i % 2 == 0 ? 1 : 0});
    AddModules(modules);
    EXPECT_EQ(Script("P", "Work:out/"), c.expected + "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n")
        << c.modules << " modules";
  }
}

TEST(LinkScriptItem, ItemsThatLdWouldSplitAreQuoted) {
  struct Case {
    std::string item;
    LinkItemKind kind;
    std::string written;
  };
  const auto O = LinkItemKind::Object;
  const auto L = LinkItemKind::Library;
  // Quotes go around names that ld would split, take for a comment or read as a keyword or option.
  // They do not stop a leading = or $SYSROOT from meaning the sysroot prefix, so an object gets ./
  // in front instead. A library keeps such a prefix, and also -lm, because there the special
  // meaning is wanted; -x.a is no library option and is quoted.
  const std::vector<Case> cases = {
      {"Hello.o", O, "Hello.o"},
      {"M2Lv3:SystemRTS.o", O, "M2Lv3:SystemRTS.o"},
      {"/usr/lib/m2lv3/Types.o", O, "/usr/lib/m2lv3/Types.o"},
      {"../x-y+z/a=b[1]~.o", O, "../x-y+z/a=b[1]~.o"},
      {"libm.a", L, "libm.a"},
      {"My Prog_start.o", O, "\"My Prog_start.o\""},
      {"a,b.o", O, "\"a,b.o\""},
      {"lib(x).o", O, "\"lib(x).o\""},
      {"dir/a&b$x.o", O, "\"dir/a&b$x.o\""},
      {"tab\there.o", O, "\"tab\there.o\""},
      {"semi;colon.o", O, "\"semi;colon.o\""},
      {"x/*note*/y.o", O, "\"x/*note*/y.o\""},
      {"caf\xc3\xa9.o", O, "\"caf\xc3\xa9.o\""},
      {"1st.o", O, "\"1st.o\""},
      {"-lfoo.o", O, "\"-lfoo.o\""},
      {"-lm", L, "-lm"},
      {"-x.a", L, "\"-x.a\""},
      {"=lib/x.o", O, "./=lib/x.o"},
      {"$SYSROOT/x.o", O, "./$SYSROOT/x.o"},
      {"=/usr/lib/libm.a", L, "=/usr/lib/libm.a"},
      {"AS_NEEDED", L, "\"AS_NEEDED\""},
      {"", L, "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkScriptItem(c.item, c.kind), c.written) << c.item;
}

// A quoted name in a linker script ends at the next double quote, so such a name cannot be written
// at all. The message must give both the reason and the item, so that the user can find the file
// to rename.
TEST(LinkScriptItem, DoubleQuoteInANameStops) {
  const std::string message =
      StopMessage([] { LinkScriptItem("say\"hi\".o", LinkItemKind::Object); });
  EXPECT_NE(message.find("double quote"), std::string::npos) << message;
  EXPECT_NE(message.find("say\"hi\".o"), std::string::npos) << message;
}

TEST_F(OutputTest, LinkScriptQuotesOnlyTheItemsThatNeedIt) {
  AddDirs({"", "/opt/my lib/"});
  AddModules({{"SystemRTS", false, false, 1}, {"Main", true, false, 0}});
  ASSERT_TRUE(AddMLName(ctx.LinkLibList, "-lm", NullKey));
  ASSERT_TRUE(AddMLName(ctx.LinkLibList, "extra libs/libx.a", NullKey));
  ctx.NumLinkLibs = 2;
  // Directory and file name are joined before the quoting is decided, so one pair of quotes
  // encloses the whole path. The libraries get an INPUT line apiece, whereas the objects share
  // one.
  EXPECT_EQ(Script("Main", "out dir/"),
            "INPUT(\"out dir/Main_start.o\" \"/opt/my lib/SystemRTS.o\" Main.o)\n"
            "INPUT(-lm)\n"
            "INPUT(\"extra libs/libx.a\")\n"
            "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n");
}

TEST_F(OutputTest, OpenLnkFileWritesIntoThePrivateTemporaryDirectory) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // saved is used just to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  ::setenv("TMPDIR", dir.c_str(), 1);
  std::string name;
  EXPECT_TRUE(OpenLnkFile(ctx, "Hello", name));
  // The script goes into a subdirectory named after the user id, not straight into TMPDIR.
  // LnkFilePath must give the same path, and it is asked while TMPDIR still points to the scratch
  // directory.
  EXPECT_EQ(name, (dir / ("quarvel-" + std::to_string(::getuid())) / "Hello.lnk").string());
  EXPECT_EQ(name, LnkFilePath("Hello"));
  ctx.LnkChan.Close();
  EXPECT_TRUE(fs::exists(name));

  // A temporary directory open to others is refused.
  fs::permissions(fs::path(name).parent_path(), fs::perms::others_write, fs::perm_options::add);
  // Refusal leaves the channel closed and replaces the path in name by the T: form, so a caller
  // cannot go on with the earlier path by mistake.
  EXPECT_FALSE(OpenLnkFile(ctx, "Hello", name));
  EXPECT_EQ(name, "T:Hello.lnk");
  EXPECT_FALSE(ctx.LnkChan.IsOpen());
  if (saved)
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace quarvel
