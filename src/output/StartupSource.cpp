#include "output/StartupSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <ostream>

#include "platform/OutputFile.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {
namespace {

constexpr std::string_view kIndent = "   ";
constexpr std::string_view kVersionTag = "$VER: Quarvel 0.5 (2.8.2012)";
constexpr std::size_t kTraceBuffer = 257;
constexpr unsigned kFrameBase = 152;  // frame bytes besides the module state bytes

// Line 35 branches from the entry to the stop label, over lines 36 and 37,
// the initialisation groups and line 38. A conditional branch encodes a
// signed 14-bit word displacement, so it reaches 32,764 bytes forward; the
// bytes from it to the stop label are its own 4, the 8 of lines 36 and 37,
// the 12 of each group with a call, the 8 of each group of a module with
// a termination body alone (no call) and the 4 of line 38.
constexpr long kInsnBytes = 4;
constexpr long kInitGroupBytes = 3 * kInsnBytes;
constexpr long kStartedGroupBytes = 2 * kInsnBytes;
constexpr long kConditionalReach = (1L << 15) - kInsnBytes;
constexpr long StopDistance(long inits, long termOnly = 0) {
  return 4 * kInsnBytes + inits * kInitGroupBytes + termOnly * kStartedGroupBytes;
}
// The most modules with an initialisation body that line 35 reaches past
// when no module has a termination body alone: 2,729. Further, it branches
// over an unconditional branch instead.
constexpr unsigned kMaxNearInits =
    static_cast<unsigned>((kConditionalReach - StopDistance(0)) / kInitGroupBytes);
static_assert(StopDistance(kMaxNearInits) <= kConditionalReach &&
              StopDistance(kMaxNearInits + 1) > kConditionalReach);

// S: the frame size for F modules with a state byte, F + 152 rounded up
// to a multiple of 16.
constexpr long FrameBytes(unsigned states) {
  return static_cast<long>((states + kFrameBase + 15) / 16 * 16);
}

// The most modules with a state byte (an initialisation or a termination
// body) that a startup source can hold. Signed 16-bit fields bound it: the
// displacement k of a module's state byte, and the frame size S in
// "stwu %r1,-[S](%r1)" and "addi %r11,%r1,[S]". S, a multiple of 16, stays at most 32,752, so F at
// most 32,600, which k allows too.
constexpr long kMaxField = (1L << 15) - 1;
constexpr unsigned kMaxInitBodies =
    static_cast<unsigned>(kMaxField / 16 * 16 - static_cast<long>(kFrameBase));
static_assert(FrameBytes(kMaxInitBodies) <= kMaxField &&
              FrameBytes(kMaxInitBodies + 1) > kMaxField && kMaxInitBodies <= kMaxField);

// The register names: "%r0" to "%r31".
constexpr std::array<std::string_view, 32> kRegisters = {
    "%r0",  "%r1",  "%r2",  "%r3",  "%r4",  "%r5",  "%r6",  "%r7",  "%r8",  "%r9",  "%r10",
    "%r11", "%r12", "%r13", "%r14", "%r15", "%r16", "%r17", "%r18", "%r19", "%r20", "%r21",
    "%r22", "%r23", "%r24", "%r25", "%r26", "%r27", "%r28", "%r29", "%r30", "%r31"};

std::string_view R(int number) { return kRegisters.at(static_cast<std::size_t>(number)); }

// Writes the lines of the startup source: plain lines, indented literal
// lines and the instruction forms, each ended by a line feed. The pieces
// of a line go straight into the file's buffer, numbers converted in place.
class StartupWriter {
 public:
  explicit StartupWriter(OutputFile& chan) : chan_(chan) {}

  void Line(std::string_view text = {}) { Pieces({text}); }
  void Fixed(std::string_view text) { Indented({text}); }
  // mnemonic reg,disp(base)
  void RegDispBase(std::string_view mnemonic, int reg, long disp, int base) {
    Begin(mnemonic).Put(R(reg)).Put(",").Number(disp).Put("(").Put(R(base)).Put(")").End();
  }
  // mnemonic number,reg
  void NumReg(std::string_view mnemonic, long number, int reg) {
    Begin(mnemonic).Number(number).Put(",").Put(R(reg)).End();
  }
  // mnemonic reg,number
  void RegNum(std::string_view mnemonic, int reg, long number) {
    Begin(mnemonic).Put(R(reg)).Put(",").Number(number).End();
  }
  // mnemonic reg,reg,number
  void RegRegNum(std::string_view mnemonic, int reg1, int reg2, long number) {
    Begin(mnemonic).Put(R(reg1)).Put(",").Put(R(reg2)).Put(",").Number(number).End();
  }
  // mnemonic reg,reg,text
  void RegRegText(std::string_view mnemonic, int reg1, int reg2, std::string_view text) {
    Begin(mnemonic).Put(R(reg1)).Put(",").Put(R(reg2)).Put(",").Put(text).End();
  }
  // bl module suffix
  void Call(std::string_view module, std::string_view suffix) { Indented({"bl ", module, suffix}); }
  void Indented(std::initializer_list<std::string_view> pieces) {
    Put(kIndent);
    Pieces(pieces);
  }
  void Pieces(std::initializer_list<std::string_view> pieces) {
    for (const auto piece : pieces) Put(piece);
    End();
  }

 private:
  static constexpr std::size_t kNumberRoom = std::numeric_limits<long>::digits10 + 2;

  StartupWriter& Begin(std::string_view mnemonic) { return Put(kIndent).Put(mnemonic).Put(" "); }
  StartupWriter& Put(std::string_view text) {
    chan_.Write(text);
    return *this;
  }
  StartupWriter& Number(long number) {
    std::array<char, kNumberRoom> digits;
    const char* const end = std::to_chars(digits.begin(), digits.end(), number).ptr;
    return Put({digits.data(), static_cast<std::size_t>(end - digits.data())});
  }
  void End() { Put("\n"); }

  OutputFile& chan_;
};

// F: the number of modules with a state byte, those with an
// initialisation body and those with a termination body alone.
unsigned StateCount(const FoundProgram& found) {
  return static_cast<unsigned>(
      std::count_if(found.modules.begin(), found.modules.end(),
                    [](const FoundModule& module) { return module.hasInit || module.hasTerm; }));
}

// Whether line 35 reaches the stop label with a conditional branch, past
// every group of the initialisation calls.
bool StopIsNear(const FoundProgram& found) {
  long inits = 0;
  long termOnly = 0;
  for (const FoundModule& module : found.modules) {
    if (module.hasInit) {
      ++inits;
    } else if (module.hasTerm) {
      ++termOnly;
    }
  }
  return StopDistance(inits, termOnly) <= kConditionalReach;
}

// The text of a comment line: a line feed or another control character in
// a path would end the comment and have the rest of the path assembled, so
// each becomes "?".
std::string CommentText(std::string_view text) {
  std::string comment(text);
  for (char& c : comment)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return comment;
}

// An off trace shows nothing, so no text is made for it.
void Trace(const StartupConsole& console, std::string_view label, std::string_view text) {
  if (!console.trace.IsOn()) return;
  console.trace.DebugPause(ConstructName(label, " ", text).substr(0, kTraceBuffer), 0);
}

void Echo(const StartupConsole& console, std::string_view text) {
  if (console.echo != nullptr) *console.echo << text << '\n';
}

void LoadStartData(StartupWriter& w, const std::string& progName) {
  w.RegRegText("addis", 13, 0, ConstructName(progName, "$_startdata@ha"));
  w.RegRegText("addi", 13, 13, ConstructName(progName, "$_startdata@l"));
}

// Line 35, which sends the second pass (started flag set) to the stop
// label. Beyond the conditional branch's reach, the inverted condition skips
// the next instruction ("beq cr0,8" branches 8 bytes forward from itself),
// and that instruction, an unconditional branch reaching 32 MiB, goes to the
// stop label.
void WriteStopBranch(StartupWriter& w, const std::string& progName, bool near) {
  if (near) {
    w.Indented({"bne cr0,", progName, "$_stop"});
    return;
  }
  w.Fixed("beq cr0,8");
  w.Indented({"b ", progName, "$_stop"});
}

void WriteEntry(StartupWriter& w, const std::string& progName, long frame, bool nearStop) {
  w.Fixed("#------Entry");
  w.RegNum("mfspr", 0, 8);
  w.RegDispBase("stw", 0, 4, 1);
  w.RegDispBase("stwu", 1, -frame, 1);
  w.RegRegNum("addi", 11, 1, frame);
  w.Fixed("bl SystemRTS$SaveRegs");
  w.RegDispBase("stw", 14, 8, 1);
  w.RegRegNum("addi", 14, 1, 8);
  w.RegDispBase("stw", 13, 4, 14);
  w.Fixed("#------BlockCode");
  LoadStartData(w, progName);
  w.Call(kSystemRTS, "$Startup");
  w.RegDispBase("lbz", 0, 0, 13);
  w.Fixed("cmpwi cr0,%r0,0");
  WriteStopBranch(w, progName, nearStop);
  w.RegNum("li", 0, 1);
  w.RegDispBase("stb", 0, 0, 13);
}

// Every module with a state byte sets it where its initialisation comes:
// one with an initialisation body just before the call, one with a
// termination body alone (no call) so that it counts as started once the
// initialisation has got that far.
void WriteInitCalls(const StartupConsole& console, StartupWriter& w, const FoundProgram& found) {
  long k = 1;
  for (const FoundModule& module : found.modules) {
    const std::string_view name = found.Name(module);
    Trace(console, "CurrentModule", name);
    if (!module.hasInit && !module.hasTerm) continue;
    if (module.hasInit) {
      Trace(console, "DoInit", name);
      Echo(console, name);
    }
    w.RegNum("li", 0, 1);
    w.RegDispBase("stb", 0, k, 13);
    if (module.hasInit) w.Call(name, "$_init");
    ++k;
  }
}

void WriteStopLabel(StartupWriter& w, const std::string& progName) {
  w.Call(kSystemRTS, "$Terminate");
  w.Indented({".globl ", progName, "$_stop"});
  w.Indented({".type ", progName, "$_stop", "@function"});
  w.Pieces({progName, "$_stop", ":"});
  LoadStartData(w, progName);
}

void WriteTermCalls(const StartupConsole& console, StartupWriter& w, const FoundProgram& found,
                    long states) {
  long k = states;
  for (auto at = found.modules.rbegin(); at != found.modules.rend(); ++at) {
    const FoundModule& module = *at;
    const std::string_view name = found.Name(module);
    if (module.hasTerm) {
      Echo(console, name);
      w.RegDispBase("lbz", 0, k, 13);
      w.Fixed("cmpwi cr0,%r0,1");
      w.Fixed("bne cr0,16");
      w.Call(name, "$_term");
      w.RegRegNum("addi", 0, 0, 2);
      w.RegDispBase("stb", 0, k, 13);
      --k;
    } else if (module.hasInit) {
      --k;
    }
  }
}

void WriteExit(const StartupConsole& console, StartupWriter& w, long frame) {
  w.Call(kSystemRTS, "$ExitPgm");
  Trace(console, "Before Postlog", "");
  w.Fixed("#------Exit");
  w.RegDispBase("lwz", 13, 4, 14);
  w.RegDispBase("lwz", 14, 0, 14);
  w.RegRegNum("addi", 11, 1, frame);
  w.Fixed("bl SystemRTS$RestoreRegs");
  w.RegDispBase("lwz", 1, 0, 1);
  w.RegDispBase("lwz", 0, 4, 1);
  w.NumReg("mtspr", 8, 0);
  w.Fixed("bclr 20,lt");
}

}  // namespace

Expected<void> StartupSourceFits(const FoundProgram& found) {
  const unsigned states = StateCount(found);
  if (states <= kMaxInitBodies) return {};
  return Error{{},
               "Too many modules with an initialisation body: " + std::to_string(states) +
                   " (at most " + std::to_string(kMaxInitBodies) + ")"};
}

namespace {

void IntroStartupFile(OutputFile& file, const FoundProgram& found, const LinkPaths& paths,
                      std::int32_t minStack) {
  StartupWriter w(file);
  const std::string& progName = paths.programModule;
  const std::string startData = ConstructName(progName, "$_startdata");
  const std::string start = ConstructName(progName, "$_start");
  w.Pieces({"#", CommentText(paths.startupSource)});
  w.Line("#");
  w.Pieces({"#Created by ", kVersionTag});
  w.Line("#");
  w.Line();
  w.Fixed(".section .data, \"aw\", @progbits");
  w.Fixed(".align 2");
  w.Indented({".globl ", startData});
  w.Pieces({startData, ":"});
  w.Pieces({".fill ", std::to_string(StateCount(found) + 1), ", 1, 0"});
  if (minStack > 0) w.Pieces({".asciz \"$STACK:", std::to_string(minStack), "\""});
  w.Line();
  w.Fixed(".section .text");
  w.Fixed(".align 2");
  w.Fixed(".globl _start");
  w.Line("_start:");
  w.Indented({".globl ", start});
  w.Indented({".type ", start, "@function"});
  w.Pieces({start, ":"});
}

void CallsStartupFile(OutputFile& file, const FoundProgram& found, const LinkPaths& paths,
                      const StartupConsole& console) {
  DebugEnter(console.trace, "CallsStartupFile");
  StartupWriter w(file);
  const std::string& progName = paths.programModule;
  const unsigned states = StateCount(found);
  const long frame = FrameBytes(states);
  Echo(console, "---------------------------");
  WriteEntry(w, progName, frame, StopIsNear(found));
  Echo(console, "----- inits -----");
  WriteInitCalls(console, w, found);
  Trace(console, "After Init Calls", progName);
  WriteStopLabel(w, progName);
  Echo(console, "----- terms -----");
  WriteTermCalls(console, w, found, states);
  WriteExit(console, w, frame);
  DebugExit(console.trace, "CallsStartupFile");
}

void FinishStartupFile(OutputFile& file, std::string_view compilerId) {
  StartupWriter w(file);
  w.Line();
  w.Fixed(ConstructName(".version \"", compilerId, "\""));
}

}  // namespace

Expected<void> WriteStartupFile(const std::string& path, const FoundProgram& found,
                                const LinkPaths& paths, std::int32_t minStack,
                                std::string_view compilerId, const StartupConsole& console) {
  OutputFile file;
  if (Expected<void> opened = file.Open(path); !opened) return opened;
  IntroStartupFile(file, found, paths, minStack);
  CallsStartupFile(file, found, paths, console);
  FinishStartupFile(file, compilerId);
  return file.Close();
}

}  // namespace output
}  // namespace quarvel
