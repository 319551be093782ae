#include "output/StartupSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OutputFixture.h"

namespace quarvel {
namespace {

using test::Module;
using test::StopMessage;
class StartupSourceTest : public test::OutputTest {};
namespace fs = std::filesystem;

// The order is the initialisation order. SystemRTS has no body and gets no state byte, and
// StdChans alone has a termination body, so the expected text holds three initialisation groups
// and one termination group.
const std::vector<Module> kHelloModules = {
    {"SystemRTS", false, false, 1},
    {"Storage", true, false, 1},
    {"StdChans", true, true, 1},
    {"Hello", true, false, 0},
};

// The full expected text for kHelloModules. The cookie line is passed with its own line feed, or
// as an empty string when there is none, so the text has 55 lines with it and 54 without; other
// tests count from these numbers. The file name appears only in the first comment line.
std::string HelloStartup(const std::string& fileName, const std::string& cookieLine) {
  // Byte 0 marks the routine as started, so a second entry branches straight to the stop label.
  // Bytes 1 to 3 belong to Storage, StdChans and Hello, hence the fill of 4. A module's byte
  // becomes 1 before its initialisation is called, and termination runs only while it is 1. The
  // branch by 16 skips itself and the three instructions after it. Register 0 as the base of addi
  // counts as zero, so the byte then becomes 2, whatever the called body left in the register.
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

TEST_F(StartupSourceTest, HelloStartupSourceIsWrittenLineForLine) {
  struct Case {
    std::int32_t minStack;
    std::string outDir;
    std::string cookieLine;
  };
  // A stack size of 0 leaves the cookie line out altogether. The output directory changes the
  // header comment but none of the labels, which are made from the program name alone.
  const std::vector<Case> cases = {
      {100000, "", ".asciz \"$STACK:100000\"\n"},
      {0, "", ""},
      {100000, "Work:out/", ".asciz \"$STACK:100000\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outDir + " stack " + std::to_string(c.minStack));
    ClearModules();
    AddModules(kHelloModules);
    options.minStack = c.minStack;
    EXPECT_EQ(Startup("Hello", c.outDir), HelloStartup(c.outDir + "Hello_start.asm", c.cookieLine));
  }
}

// A line feed kept as it is would end the comment and turn the rest of the path into an assembler
// directive, here .byte 0. Both the line feed and the carriage return come out as question marks.
TEST_F(StartupSourceTest, ALineFeedInThePathStaysInTheHeaderComment) {
  AddModules(kHelloModules);
  const std::string text = Startup("Hello", "x\n.byte 0 #\r/");
  EXPECT_TRUE(text.starts_with("#x?.byte 0 #?/Hello_start.asm\n#\n")) << text;
}

// With no initialisation body just the routine's own state byte is left, so the fill is 1, and the
// frame has its smallest size, 160.
TEST_F(StartupSourceTest, StartupWithoutAnyInitialisationBodyHasNoGroups) {
  AddModules({{"SystemRTS"}, {"Types"}, {"Empty"}});
  const std::string text = Startup("Empty");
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
TEST_F(StartupSourceTest, ThirtyEightModulesGetOneStateByteEachAndMirroredTerminations) {
  std::vector<Module> modules = {{"SystemRTS"}};
  // The remainder test picks 1, 5 and so on up to 37, ten modules; Main is the eleventh with a
  // termination body. SystemRTS has no body, so the state bytes are 38 + 1 = 39.
  for (int i = 1; i <= 37; ++i) modules.push_back({"M" + std::to_string(i), true, i % 4 == 1});
  modules.push_back({"Main", true, true});
  AddModules(modules);
  ASSERT_EQ(std::count_if(found.modules.begin(), found.modules.end(),
                          [](const FoundModule& m) { return m.hasInit && m.hasTerm; }),
            11);
  options.minStack = 100000;
  const std::string text = Startup("Main");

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
  // Each search starts where the previous group was found, so a group that comes too early is
  // missed and the test fails. No two groups are alike, so starting at the last match cannot find
  // the same one again.
  std::size_t pos = 0;
  int k = 0;
  for (const auto& m : modules) {
    if (!m.init) continue;
    ++k;
    const std::string group =
        "   li %r0,1\n   stb %r0," + std::to_string(k) + "(%r13)\n   bl " + m.name + "$_init\n";
    pos = text.find(group, pos);
    ASSERT_NE(pos, std::string::npos) << group;
    if (m.term) withTerm.emplace_back(m.name, k);
  }
  ASSERT_EQ(k, 38);
  ASSERT_EQ(withTerm.size(), 11u);
  // Searching on from the stop label keeps the termination groups apart from the initialisation
  // part, and walking withTerm backwards demands that the module initialised last is terminated
  // first.
  pos = text.find("Main$_stop:\n", pos);
  for (auto it = withTerm.rbegin(); it != withTerm.rend(); ++it) {
    const std::string byte = std::to_string(it->second) + "(%r13)\n";
    const std::string group = "   lbz %r0," + byte + "   cmpwi cr0,%r0,1\n   bne cr0,16\n   bl " +
                              it->first + "$_term\n   addi %r0,%r0,2\n   stb %r0," + byte;
    pos = text.find(group, pos);
    ASSERT_NE(pos, std::string::npos) << group;
  }
  // The 55 fixed lines include the stack cookie; an initialisation group has 3 lines and a
  // termination group 6, so the sum is 55 + 114 + 66 = 235.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 55 + 3 * 38 + 6 * 11);
}

// A program module's name and the output directory of any length are
// written whole into every line that holds them: the text is that of a
// short name and directory with each put in their place.
TEST_F(StartupSourceTest, LongNamesAndPathsAreWrittenWhole) {
  const auto startup = [this](const std::string& program, const std::string& outDir) {
    ClearModules();
    AddModules({{"SystemRTS"}, {"Storage", true}, {program, true, true}});
    return Startup(program, outDir);
  };
  const std::string shortText = startup("Prog", "out/");
  for (const std::size_t length : {100, 114, 115, 116, 117, 122, 123, 128, 200}) {
    const std::string name(length, 'N');
    const std::string outDir(length, 'd');
    std::string expected = shortText;
    // The path has to be replaced first: once Prog alone were replaced, out/Prog would no longer
    // be found and the short directory would stay in the header. The search resumes after the
    // inserted text, so a replacement is never searched again.
    for (const auto& [from, to] : {std::pair{"out/Prog", outDir + "/" + name}, {"Prog", name}}) {
      for (auto at = expected.find(from); at != std::string::npos;
           at = expected.find(from, at + to.size()))
        expected.replace(at, std::string_view(from).size(), to);
    }
    EXPECT_EQ(startup(name, outDir + "/"), expected) << length;
  }
}

// The frame holds a state byte for each module with a body: modules
// without one (the runtime, a module of constants) add nothing, also where
// counting them would cross a multiple of 16.
TEST_F(StartupSourceTest, FrameSizeRoundsUpToSixteen) {
  struct Case {
    int withBody;
    int bodyless;
    int size;
  };
  const std::vector<Case> cases = {{3, 0, 160},  {8, 0, 160}, {9, 0, 176}, {24, 0, 176},
                                   {25, 0, 192}, {8, 1, 160}, {8, 9, 160}, {24, 3, 176}};
  for (const auto& [withBody, bodyless, size] : cases) {
    ClearModules();
    std::vector<Module> modules;
    for (int i = 0; i < bodyless; ++i) modules.push_back({"Plain" + std::to_string(i)});
    for (int i = 0; i < withBody; ++i)
      modules.push_back({"M" + std::to_string(i), true, i % 2 == 0});
    AddModules(modules);
    const std::string text = Startup("P");
    const std::string frame = std::to_string(size);
    EXPECT_NE(text.find("   stwu %r1,-" + frame + "(%r1)\n   addi %r11,%r1," + frame + "\n"),
              std::string::npos)
        << withBody << " with a body, " << bodyless << " without";
  }
}

// Line 35 reaches the stop label with a conditional branch while the bytes
// from it to the label (16, and 12 for each initialisation group) fit the
// branch's 32,764-byte reach: up to 2,729 modules with an initialisation
// body. With one more, the inverted condition branches over an
// unconditional branch to the label, and nothing else of the routine
// changes.
TEST_F(StartupSourceTest, StopBranchBeyondTheConditionalBranchesReach) {
  struct Case {
    int inits;
    std::string line35;
  };
  // The distance is 16 + 12 * 2729 = 32764 in the first case, just within reach, and 32776 in the
  // second. There the beq by 8 steps over itself and the 4-byte unconditional branch, which has
  // the longer reach.
  const std::vector<Case> cases = {
      {2729, "   bne cr0,P$_stop\n"},
      {2730, "   beq cr0,8\n   b P$_stop\n"},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inits);
    ClearModules();
    std::vector<Module> modules = {{"SystemRTS"}};
    for (int i = 1; i <= c.inits; ++i)
      modules.push_back({"M" + std::to_string(i), true, i % 3 == 1});
    AddModules(modules);
    const std::string text = Startup("P");
    EXPECT_NE(
        text.find("   bl SystemRTS$Startup\n   lbz %r0,0(%r13)\n   cmpwi cr0,%r0,0\n" + c.line35 +
                  "   li %r0,1\n   stb %r0,0(%r13)\n   li %r0,1\n"
                  "   stb %r0,1(%r13)\n   bl M1$_init\n"),
        std::string::npos);
    const std::string k = std::to_string(c.inits);
    EXPECT_NE(text.find("   stb %r0," + k + "(%r13)\n   bl M" + k +
                        "$_init\n"
                        "   bl SystemRTS$Terminate\n   .globl P$_stop\n"),
              std::string::npos);
    const auto lines = std::count(c.line35.begin(), c.line35.end(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              53 + lines + 3 * c.inits + 6 * ((c.inits + 2) / 3));
    texts.push_back(text);
  }
  // The 2,730th module (initialisation only) adds its state byte and its
  // group; with line 35 put back, the rest is the text of 2,729 modules.
  std::string far = texts[1];
  // Changes the first match only. A failed ASSERT here leaves the lambda and not the test, so the
  // comparison at the end still runs.
  const auto replace = [&far](const std::string& from, const std::string& to) {
    const auto at = far.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    far.replace(at, from.size(), to);
  };
  replace(cases[1].line35, cases[0].line35);
  replace("\n.fill 2731, 1, 0\n", "\n.fill 2730, 1, 0\n");
  replace("   li %r0,1\n   stb %r0,2730(%r13)\n   bl M2730$_init\n", "");
  EXPECT_EQ(far, texts[0]);
}

TEST_F(StartupSourceTest, MoreInitialisationBodiesThanSixteenBitFieldsHoldDoNotFit) {
  std::vector<Module> modules;
  // By the frame rule above, 32600 bodies need 152 + 32600 = 32752 bytes, already a multiple of 16
  // and within a signed 16-bit field. One more rounds up to 32768, past the largest value of
  // 32767. The termination bodies do not enter the count in the message.
  for (int i = 0; i < 32600; ++i) modules.push_back({"M" + std::to_string(i), true, i < 600});
  AddModules(modules);
  EXPECT_TRUE(StartupSourceFits(found));
  AddModules({{"Last", true, true}});
  const Expected<void> fits = StartupSourceFits(found);
  ASSERT_FALSE(fits);
  EXPECT_EQ(fits.error().message,
            "Too many modules with an initialisation body: 32601 (at most 32600)");
}

// Modules are listed only under the bodies they have: SystemRTS appears in neither list, and
// Storage and Hello appear under the initialisations alone.
TEST_F(StartupSourceTest, VerboseEchoListsTheCallsInOrder) {
  AddModules(kHelloModules);
  options.verbose = true;
  Startup("Hello");
  EXPECT_EQ(console.str(),
            "---------------------------\n"
            "----- inits -----\n"
            "Storage\nStdChans\nHello\n"
            "----- terms -----\n"
            "StdChans\n");
}

TEST_F(StartupSourceTest, StartupIsSilentWithoutVerbose) {
  AddModules(kHelloModules);
  Startup("Hello");
  EXPECT_EQ(console.str(), "");
}

TEST_F(StartupSourceTest, TraceShowsEntryModulesInitsAndExit) {
  AddModules(kHelloModules);
  debug.DebugOn();
  Startup("Hello");
  const std::vector<std::string> expected = {"CallsStartupFile ENTER", "CurrentModule SystemRTS",
                                             "CurrentModule Storage",  "DoInit Storage",
                                             "CurrentModule StdChans", "DoInit StdChans",
                                             "CurrentModule Hello",    "DoInit Hello",
                                             "After Init Calls Hello", "Before Postlog ",
                                             "CallsStartupFile EXIT"};
  // The line feed put in front lets the first entry match as a whole line like the others. The
  // position stays at the line feed before a match, because the one after it also opens the next
  // line and must still be found. Further trace lines may stand between the expected ones.
  const std::string shown = "\n" + trace.str();
  std::size_t pos = 0;
  for (const auto& entry : expected) {
    pos = shown.find("\n" + entry + "\n", pos);
    ASSERT_NE(pos, std::string::npos) << entry << " missing or out of order in\n" << shown;
  }
}

// A module with a termination body and no initialisation body owns a state
// byte in ModuleList order like every module with a body: at its place
// among the calls its byte is set and nothing is called, and its
// termination group is that of every termination body. The rest is the
// text of the program without it.
TEST_F(StartupSourceTest, TerminationOnlyModuleIsStartedAtItsPlaceAndTerminatedInReverse) {
  std::vector<Module> modules = kHelloModules;
  modules.insert(modules.begin() + 2, {"Odd", false, true, 1});
  AddModules(modules);
  options.minStack = 100000;
  const std::string text = Startup("Hello");

  std::string expected = HelloStartup("Hello_start.asm", ".asciz \"$STACK:100000\"\n");
  const auto replace = [&expected](const std::string& from, const std::string& to) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace(".fill 4, 1, 0\n", ".fill 5, 1, 0\n");
  const std::string calls = "   stb %r0,0(%r13)\n";
  const std::string exitPgm = "   bl SystemRTS$ExitPgm\n";
  const auto from = expected.find(calls) + calls.size();
  expected.replace(from, expected.find(exitPgm) - from,
                   "   li %r0,1\n   stb %r0,1(%r13)\n   bl Storage$_init\n"
                   "   li %r0,1\n   stb %r0,2(%r13)\n"
                   "   li %r0,1\n   stb %r0,3(%r13)\n   bl StdChans$_init\n"
                   "   li %r0,1\n   stb %r0,4(%r13)\n   bl Hello$_init\n"
                   "   bl SystemRTS$Terminate\n"
                   "   .globl Hello$_stop\n   .type Hello$_stop@function\nHello$_stop:\n"
                   "   addis %r13,%r0,Hello$_startdata@ha\n"
                   "   addi %r13,%r13,Hello$_startdata@l\n"
                   "   lbz %r0,3(%r13)\n   cmpwi cr0,%r0,1\n   bne cr0,16\n   bl StdChans$_term\n"
                   "   addi %r0,%r0,2\n   stb %r0,3(%r13)\n"
                   "   lbz %r0,2(%r13)\n   cmpwi cr0,%r0,1\n   bne cr0,16\n   bl Odd$_term\n"
                   "   addi %r0,%r0,2\n   stb %r0,2(%r13)\n");
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.find("Odd$_init"), std::string::npos);
}

// A program module with a termination body alone owns the last byte: its
// byte is set last, just before the call of SystemRTS$Terminate, and its
// group comes first after the stop label.
TEST_F(StartupSourceTest, TerminationOnlyProgramModuleIsStartedLastAndTerminatedFirst) {
  AddModules({{"SystemRTS"}, {"Storage", true, true}, {"Main", false, true}});
  const std::string text = Startup("Main");
  EXPECT_NE(text.find("\nMain$_startdata:\n.fill 3, 1, 0\n"), std::string::npos);
  EXPECT_NE(text.find("   bl Storage$_init\n   li %r0,1\n   stb %r0,2(%r13)\n"
                      "   bl SystemRTS$Terminate\n"),
            std::string::npos);
  EXPECT_NE(text.find("Main$_startdata@l\n   lbz %r0,2(%r13)\n   cmpwi cr0,%r0,1\n"
                      "   bne cr0,16\n   bl Main$_term\n   addi %r0,%r0,2\n   stb %r0,2(%r13)\n"
                      "   lbz %r0,1(%r13)\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Main$_init"), std::string::npos);
}

// The echo lists a module with a termination body alone under the
// terminations only, as it gets no call; the trace meets it as every
// module ("CurrentModule") and does not call it ("DoInit").
TEST_F(StartupSourceTest, TerminationOnlyModuleIsEchoedAndTracedWithoutACall) {
  AddModules({{"SystemRTS"}, {"Storage", true}, {"Odd", false, true}, {"Hello", true, true}});
  options.verbose = true;
  debug.DebugOn();
  Startup("Hello");
  EXPECT_EQ(console.str(),
            "---------------------------\n"
            "----- inits -----\n"
            "Storage\nHello\n"
            "----- terms -----\n"
            "Hello\nOdd\n");
  const std::string shown = trace.str();
  const auto odd = shown.find("\nCurrentModule Odd\n");
  ASSERT_NE(odd, std::string::npos) << shown;
  EXPECT_EQ(shown.find("DoInit Odd"), std::string::npos) << shown;
  EXPECT_LT(shown.find("\nDoInit Storage\n"), odd);
  EXPECT_GT(shown.find("\nCurrentModule Hello\n"), odd);
}

// Line 35 branches past 12 bytes for each group with a call and 8 for each
// group of a module with a termination body alone: with 2,727 calls, three
// such modules still fit the conditional branch's reach and four do not.
TEST_F(StartupSourceTest, StopBranchCountsTheGroupsWithoutACallByTheirBytes) {
  struct Case {
    int termOnly;
    std::string line35;
  };
  for (const auto& c :
       std::vector<Case>{{3, "   bne cr0,P$_stop\n"}, {4, "   beq cr0,8\n   b P$_stop\n"}}) {
    SCOPED_TRACE(c.termOnly);
    ClearModules();
    std::vector<Module> modules = {{"SystemRTS"}};
    for (int i = 1; i <= 2727; ++i) modules.push_back({"M" + std::to_string(i), true});
    for (int i = 1; i <= c.termOnly; ++i) modules.push_back({"T" + std::to_string(i), false, true});
    AddModules(modules);
    const std::string text = Startup("P");
    EXPECT_NE(text.find("   cmpwi cr0,%r0,0\n" + c.line35 + "   li %r0,1\n"), std::string::npos);
  }
}

// The writer is one call that puts the file in place whole or leaves what
// stood there: a file it cannot open, and a stop while it writes, leave
// nothing of the new file behind.
TEST_F(StartupSourceTest, TheWriterReplacesTheFileWholeOrLeavesItAsItWas) {
  AddDirs({""});
  AddModules({{"SystemRTS", true, true}, {"Hello", true, false}});
  const fs::path path = dir / "Hello_start.asm";
  std::ofstream(path) << "old\n";
  const std::string text = Startup("Hello");
  EXPECT_TRUE(text.starts_with("#Hello_start.asm\n")) << text;
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Hello_start.asm"});

  const std::string missing = (dir / "missing" / "Hello_start.asm").string();
  const Expected<void> refused =
      WriteStartupFile(missing, found, PathsOf("Hello", ""), 0, kCompilerId, Console());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().file, missing);

  std::ofstream(path) << "old\n";
  answers.str("Halt\n");
  debug.DebugOn();
  EXPECT_EQ(StopMessage([&] { static_cast<void>(Startup("Hello")); }), "Ending");
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Hello_start.asm"});
}

}  // namespace
}  // namespace quarvel
