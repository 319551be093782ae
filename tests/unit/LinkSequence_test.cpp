/*
 * Runs LinkProgram on object files written for each case and compares the listing, the error
 * output, the stop and the status bits with what is expected. A fatal end arrives as a FatalStop
 * exception, which the tests catch and keep as a Stop so that the output can still be checked.
 * Neither test completes a link: the first ends in discovery, at its problems or at a refused
 * temporary directory, and the second at the assembler.
 */
#include "driver/LinkSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

// An import is written as the module's name, "$" and the expected key in hex. This key equals the
// one the cases give SystemRTS, so importing it adds no mismatch.
constexpr const char* kRtsImport = "SystemRTS$058B4E504E50";

// What a link that ends in discovery shows: the listing and the lines of the
// problems, each where the walk met it, and the stop after the walk.
struct DiscoveryCase {
  std::string what;
  std::vector<ModuleDescription> modules;
  // Adds keys and imports to the listing; without it a module shows as its name alone.
  bool verbosePlus;
  std::string out;  // after the program module's line; %d is the fixture's directory
  std::string err;
  // Empty when LinkProgram returns normally, which it also does after reporting a mismatch or a
  // refused temporary directory.
  std::optional<Stop> stop;
  // The whole value of ErrStatus after the link. It is 0 in the two cases where the stop alone
  // reports the fault.
  std::uint32_t errStatus;
};

// Puts dir in place of every "%d", so "%dP.o" with "/x/" gives "/x/P.o". The search resumes at the
// inserted text, so dir itself must not contain "%d".
std::string Expand(std::string text, const std::string& dir) {
  for (auto at = text.find("%d"); at != std::string::npos; at = text.find("%d", at)) {
    text.replace(at, 2, dir);
  }
  return text;
}

// In the first case P expects key B0 of B, which has B1, so the error line falls between the
// listings of P and B. In the second, P leads to X, X to Y, and Y back to X, so the warning
// follows Y's line. SystemRTS is listed first there although no module imports it.
const std::vector<DiscoveryCase> kCases = {
    {"a mismatch shows in the listing where it is met, and the report follows",
     {{.name = "SystemRTS", .key = "058B4E504E50"},
      {.name = "B", .key = "0000000000B1", .imports = {kRtsImport}},
      {.name = "P", .key = "0000000000F0", .imports = {"B$0000000000B0", kRtsImport}}},
     true,
     "\nSystemRTS  058B4E504E50\n   <No Imports>\n"
     "\nP  0000000000F0\n   B  0000000000B0\n   SystemRTS  058B4E504E50\n"
     "ERROR: Key Mismatch\n"
     "\nB  0000000000B1\n   SystemRTS  058B4E504E50\n"
     "\n---------------------\nModule Key Mismatches\n---------------------\n"
     "B 0000000000B1\n   matching clients:   \n   mismatching clients: P 0000000000B0\n\n\n",
     "",
     std::nullopt,
     0x20},
    {"a cycle warns after the module that closes it is listed, and the link goes on",
     {{.name = "SystemRTS", .key = "058B4E504E50"},
      {.name = "X", .key = "0000000000E1", .imports = {"Y$0000000000E2"}},
      {.name = "Y", .key = "0000000000E2", .imports = {"X$0000000000E1"}},
      {.name = "P", .key = "0000000000E0", .imports = {"X$0000000000E1"}}},
     false,
     "SystemRTS\nP\nX\nY\nWarning MutualImport: Y X\n"
     "ERROR: Quarvel unclassified error\n",
     "Y's initialisation runs before X's, although Y imports X: the link reached X first, and X "
     "imports Y, so its initialisation waits for Y's\n"
     "Temporary directory refused: %dshared: writable by group or others\n"
     "Remove it, or set TMPDIR to a directory of your own.\n",
     std::nullopt,
     0x8000},
    {"a missing module is an error line and the stop of discovery",
     {{.name = "SystemRTS", .key = "058B4E504E50"},
      {.name = "P", .key = "0000000000C0", .imports = {kRtsImport, "Gone$0000000000D0"}}},
     false,
     "SystemRTS\nP\nERROR: Can't Open Obj File 'Gone.o'!\n",
     "",
     Stop{"OpenElf() FAIL", "Discovery.Meet"},
     0x1},
    {"an object file without key information is shown on the trace before the stop",
     {{.name = "SystemRTS", .key = "058B4E504E50"},
      {.name = "P", .key = "0000000000C0", .imports = {kRtsImport}, .ownKey = false}},
     false,
     "SystemRTS\n",
     "quarvel Debugging\n"
     "%dP.o -> M2 Key Info not found in obj file         0\n"
     "0   quarvel DebugPause\n%dP.o -> M2 Key Info not found in obj file\n"
     "P         1\n1   quarvel DebugPause\nP\n",
     Stop{"M2 Key Info not found in file", "Discovery.Meet"},
     0},
    {"a malformed file is named with its fault before the stop",
     {{.name = "SystemRTS", .key = "058B4E504E50"},
      {.name = "P", .key = "0000000000C0", .imports = {kRtsImport}, .progbits = true}},
     false,
     "SystemRTS\n",
     "%dP.o: its Mod2Key section is of type SHT_PROGBITS, and the key section must be SHT_NOBITS "
     "(\"aw\",@nobits)\n",
     Stop{"%dP.o -> No section \"Mod2Key\" in obj file", "ObjInfo.ReadKeySymbols"},
     0},
};

TEST(LinkProgram, DiscoveryShowsItsListingAndProblemsInTheOrderOfTheWalk) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    test::ObjFixture fx;
    for (const ModuleDescription& m : c.modules) fx.Module(m);
    std::ostringstream out, err;
    // A "T:" that is refused ends a link that gets past discovery.
    const std::string shared = fx.Subdir("shared");
    // Write permission for group and others is what makes the link refuse this directory.
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    LinkOptions options;
    options.env.programName = "quarvel";
    options.env.tempDir = shared;
    options.objectDirectories = {fx.dir()};
    options.program = "P";
    options.verbose = true;
    options.verbosePlus = c.verbosePlus;
    // The null argument is the place of the answer stream that the other test supplies, so the
    // pauses in the case without key information are printed with no reply to read.
    Context ctx(out, err, nullptr, options.env.programName);
    std::optional<Stop> stop;
    try {
      LinkProgram(ctx, options);
    } catch (const FatalStop& fatal) {
      stop = Stop{fatal.message(), fatal.where()};
    }
    // The line of the program module is the same for all cases, so they leave it out.
    EXPECT_EQ(out.str(), "\n    P\n" + Expand(c.out, fx.dir()));
    EXPECT_EQ(err.str(), Expand(c.err, fx.dir()));
    // Ends the test when just one side has a stop, so c.stop can be dereferenced below.
    ASSERT_EQ(stop.has_value(), c.stop.has_value());
    if (stop) {
      EXPECT_EQ(stop->message, Expand(c.stop->message, fx.dir()));
      EXPECT_EQ(stop->where, c.stop->where);
    }
    EXPECT_EQ(ctx.diag.ErrStatus, c.errStatus);
  }
}

// The driver switches the trace on once, for -debug: an Off answer during
// discovery holds for the startup source's lines too. The link then stops
// at an assembler that cannot be started.
TEST(LinkProgram, TheTraceIsSwitchedOnOnceAndAnOffAnswerHolds) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "answered Off" : "answered Cont");
    test::ObjFixture fx;
    fx.Module({.name = "SystemRTS", .key = "058B4E504E50"});
    fx.Module({.name = "P", .key = "0000000000C0", .imports = {kRtsImport}, .init = true});
    LinkOptions options;
    options.env.programName = "quarvel";
    options.env.tempDir = fx.dir() + "t";
    // No directory "none/" is made, so the assembler cannot be started and the link stops with "as
    // Fail" after the startup source has been dealt with.
    options.env.toolPrefix = fx.dir() + "none/";
    options.objectDirectories = {fx.dir()};
    options.outDir = fx.dir();
    options.program = "P";
    options.debugTrace = true;
    std::ostringstream out, err;
    // An empty line answers Cont, which leaves the trace on.
    std::istringstream answers(off ? "Off\n" : "\n");
    Context ctx(out, err, &answers, options.env.programName);
    // As the driver does for -debug, before the link.
    ctx.debug.DebugOn();
    ctx.debug.DebugPause("MinStack", 0);
    std::optional<Stop> stop;
    try {
      LinkProgram(ctx, options);
    } catch (const FatalStop& fatal) {
      stop = Stop{fatal.message(), fatal.where()};
    }
    ASSERT_TRUE(stop.has_value()) << out.str() << err.str();
    EXPECT_EQ(stop->message, "as Fail");
    // The trace line must be there exactly when the answer was not Off. If the link switched the
    // trace on again by itself, the Off round would show the line and fail.
    EXPECT_EQ(err.str().find("CallsStartupFile ENTER") != std::string::npos, !off) << err.str();
  }
}

}  // namespace
}  // namespace quarvel
