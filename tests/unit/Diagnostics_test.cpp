/*
 * Checks how error codes turn into status bits, a return code, printed lines and the exit code of
 * the run. Recording and printing are kept apart: RecordError changes the context's diagnostics
 * silently, while PrintErr and PrintErrML write text and leave the status alone. ExitCodeFor then
 * combines the recorded return code with whether the run was stopped.
 */
#include "driver/Diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "support/Assertions.h"

namespace quarvel {
namespace {

// The streams are declared before ctx because it is constructed from them.
struct Console {
  std::ostringstream out;
  std::ostringstream err;
  Context ctx{out, err};
};

TEST(Diagnostics, NoErrorGivesStatusZeroAndExitZero) {
  Console r;
  PrintErrStatus(r.ctx);
  EXPECT_EQ(r.out.str(), "ErrStatus: 0000");
  EXPECT_EQ(ExitCodeFor(r.ctx, false), 0);
}

// Status bits are OR-ed together and the return code keeps its maximum. In the third case 0x10,
// 0x20 and 0x01 give 0031, and the 20 from kErrNoMemory survives the later codes. Warnings and
// kNoError add nothing.
TEST(Diagnostics, StatusBitsAndReturnCodeOnlyGrow) {
  struct Case {
    std::vector<ErrCode> codes;
    std::string status;
    int returnCode;
  };
  const Case cases[] = {
      {{kErrKeyMismatch}, "ErrStatus: 0020", 5},
      {{kErrKeyMismatch, kErrNoMemory}, "ErrStatus: 0030", 20},
      {{kErrNoMemory, kErrKeyMismatch, kErrCantOpenObj}, "ErrStatus: 0031", 20},
      {{kWarnMutualImport}, "ErrStatus: 0000", 0},
      {{kNoError}, "ErrStatus: 0000", 0},
      {{kErrUnclassified, kErrLdFail, kErrAsFail, kErrInvalidArgs}, "ErrStatus: F000", 5},
  };
  for (const auto& c : cases) {
    Console r;
    for (ErrCode code : c.codes) RecordError(r.ctx.diag, code);
    // The status is printed through a second context, so r.out shows only what RecordError itself
    // might have written.
    std::ostringstream status;
    Context view{status, status};
    view.diag.ErrStatus = r.ctx.diag.ErrStatus;
    PrintErrStatus(view);
    EXPECT_EQ(status.str(), c.status);
    EXPECT_EQ(r.ctx.diag.ReturnCode, c.returnCode);
    EXPECT_EQ(r.out.str(), "") << "recording prints nothing";
  }
}

TEST(Diagnostics, StatusBitsAreNamedByTheirMessagesWithoutFileOrExclamation) {
  // Names come in ascending bit order, joined by commas. 0x0021 sets bits 0 and 5; 0x10000 is bit
  // 16, beyond the 16 status bits, and yields no name.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {0x0000, ""},
      {0x0020, "Key Mismatch (bit 5)"},
      {0x0021, "Can't Open Obj File (bit 0), Key Mismatch (bit 5)"},
      {0x0002, "Obj File is Invalid (bit 1)"},
      {0x0080, "Module 'SystemRTS' Not Imported (bit 7)"},
      {0xC000, "ld Fail (bit 14), Quarvel unclassified error (bit 15)"},
      {0x10000, ""},
  };
  for (const auto& [status, names] : cases) EXPECT_EQ(ErrStatusNames(status), names) << status;
}

// A line is only printed: what the error adds to the status and the return
// code is recorded where the run decides, never by the console.
TEST(Diagnostics, PrintedLinesFillPlaceholdersAndPrefixesAndRecordNothing) {
  struct Case {
    ErrCode code;
    std::string text;
    std::string line;
  };
  // The text is used only where the message has a placeholder: "Foo" vanishes from Key Mismatch,
  // while an empty text still leaves the quotes. kNoError prints a bare newline.
  const Case cases[] = {
      {kErrCantOpenObj, "M2Lv3:Foo.o", "ERROR: Can't Open Obj File 'M2Lv3:Foo.o'!\n"},
      {kErrKeyMismatch, "Foo", "ERROR: Key Mismatch\n"},
      {kErrCantOpenOutput, "", "ERROR: Can't Open Output File ''!\n"},
      {kErrUnclassified, "T:Hello.lnk", "ERROR: Quarvel unclassified error\n"},
      {kNoError, "x", "\n"},
      {kWarnMutualImport, "x", "Warning MutualImport:\n"},
  };
  for (const auto& c : cases) {
    Console r;
    PrintErr(r.ctx, c.code, c.text);
    EXPECT_EQ(r.out.str(), c.line);
    EXPECT_EQ(r.ctx.diag.ErrStatus, 0u);
    EXPECT_EQ(ExitCodeFor(r.ctx, false), 0);
  }
}

TEST(Diagnostics, MutualImportChainIsShortenedUnlessVerbose) {
  for (bool verbose : {false, true}) {
    Console r;
    // The chain ends at the given name, so "Y", entered after "A", is not shown in either form.
    const std::vector<std::string_view> entered = {"C", "B", "X", "A", "Y"};
    PrintErrML(r.ctx, kWarnMutualImport, entered, "A", verbose);
    EXPECT_EQ(r.out.str(),
              verbose ? "Warning MutualImport: C B X A\n" : "Warning MutualImport: C .. A\n");
    EXPECT_EQ(r.ctx.diag.ErrStatus, 0u);
  }
}

TEST(Diagnostics, MutualImportWithNameMissingPrintsTheWholeChainShortened) {
  Console r;
  const std::vector<std::string_view> entered = {"C", "B", "A"};
  PrintErrML(r.ctx, kWarnMutualImport, entered, "Z", false);
  // With no matching end, nothing follows the dots, not even the last entered name.
  EXPECT_EQ(r.out.str(), "Warning MutualImport: C ..\n");
}

TEST(Diagnostics, FailedAssertRecordsTheCodeAndStopsWithItsMessage) {
  Console r;
  try {
    Assert(r.ctx, false, "", kErrAsFail, "Quarvel.LinkProgram");
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    // An empty message is replaced by the code's own text, without the "ERROR: " prefix.
    EXPECT_EQ(stop.message(), "as Fail");
    EXPECT_EQ(stop.where(), "Quarvel.LinkProgram");
  }
  EXPECT_EQ(r.ctx.diag.ErrStatus, 0x2000u);
  EXPECT_EQ(r.out.str(), "");
  Assert(r.ctx, true, "never", kErrLdFail, "Quarvel.LinkProgram");
  // The passing check must not add the kErrLdFail bit, which would make this 0x6000.
  EXPECT_EQ(r.ctx.diag.ErrStatus, 0x2000u);
}

TEST(Diagnostics, AStopWithoutARecordedErrorNeverExitsZero) {
  Console r;
  // 20 is only the fallback for a stop with return code 0; a recorded 5 is kept below.
  EXPECT_EQ(ExitCodeFor(r.ctx, true), 20);
  RecordError(r.ctx.diag, kErrKeyMismatch);
  EXPECT_EQ(ExitCodeFor(r.ctx, true), 5);
}

}  // namespace
}  // namespace quarvel
