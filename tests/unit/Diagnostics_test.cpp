#include "diag/Diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/Assertions.h"

namespace quarvel {
namespace {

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

TEST(Diagnostics, StatusBitsAndReturnCodeOnlyGrow) {
  struct Case {
    std::vector<ErrCode> codes;
    std::string status;
    int returnCode;
  };
  const Case cases[] = {
      {{5}, "ErrStatus: 0020", 5},
      {{5, 4}, "ErrStatus: 0030", 20},
      {{4, 5, 0}, "ErrStatus: 0031", 20},
      {{17}, "ErrStatus: 0000", 0},
      {{16}, "ErrStatus: 0000", 0},
      {{15, 14, 13, 12}, "ErrStatus: F000", 5},
  };
  for (const auto& c : cases) {
    Console r;
    for (ErrCode code : c.codes) ProcessErrorCode(r.ctx, code, false);
    std::ostringstream status;
    Context view{status, status};
    view.diag.ErrStatus = r.ctx.diag.ErrStatus;
    PrintErrStatus(view);
    EXPECT_EQ(status.str(), c.status);
    EXPECT_EQ(r.ctx.diag.ReturnCode, c.returnCode);
    EXPECT_EQ(r.out.str(), "") << "nothing printed without the print flag";
  }
}

TEST(Diagnostics, PrintedLinesFillPlaceholdersAndPrefixes) {
  struct Case {
    ErrCode code;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {0, "M2Lv3:Foo.o", "ERROR: Can't Open Obj File 'M2Lv3:Foo.o'!\n"},
      {5, "Foo", "ERROR: Key Mismatch\n"},
      {6, "", "ERROR: Can't Open Output File ''!\n"},
      {15, "T:Hello.lnk", "ERROR: Quarvel unclassified error\n"},
      {16, "x", "\n"},
      {17, "x", "Warning MutualImport:\n"},
  };
  for (const auto& c : cases) {
    Console r;
    PrintErr(r.ctx, c.code, c.text);
    EXPECT_EQ(r.out.str(), c.line);
  }
}

TEST(Diagnostics, MutualImportChainIsShortenedUnlessVerbose) {
  for (bool verbose : {false, true}) {
    Console r;
    r.ctx.settings.Verbose = verbose;
    const std::vector<std::string> entered = {"C", "B", "X", "A", "Y"};
    PrintErrML(r.ctx, kWarnMutualImport, entered, "A");
    EXPECT_EQ(r.out.str(), verbose ? "Warning MutualImport: C B X A\n"
                                   : "Warning MutualImport: C .. A\n");
    EXPECT_EQ(r.ctx.diag.ErrStatus, 0u);
  }
}

TEST(Diagnostics, MutualImportWithNameMissingPrintsTheWholeChainShortened) {
  Console r;
  const std::vector<std::string> entered = {"C", "B", "A"};
  PrintErrML(r.ctx, kWarnMutualImport, entered, "Z");
  EXPECT_EQ(r.out.str(), "Warning MutualImport: C ..\n");
}

TEST(Diagnostics, FailedAssertRecordsTheCodeAndStopsWithItsMessage) {
  Console r;
  try {
    Assert(r.ctx, false, "", kErrAsFail, "Quarvel.LinkProgram");
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "as Fail");
    EXPECT_EQ(stop.where(), "Quarvel.LinkProgram");
  }
  EXPECT_EQ(r.ctx.diag.ErrStatus, 0x2000u);
  EXPECT_EQ(r.out.str(), "");
  Assert(r.ctx, true, "never", kErrLdFail, "Quarvel.LinkProgram");
  EXPECT_EQ(r.ctx.diag.ErrStatus, 0x2000u);
}

TEST(Diagnostics, AStopWithoutARecordedErrorNeverExitsZero) {
  Console r;
  EXPECT_EQ(ExitCodeFor(r.ctx, true), 20);
  ProcessErrorCode(r.ctx, kErrKeyMismatch, false);
  EXPECT_EQ(ExitCodeFor(r.ctx, true), 5);
}

}  // namespace
}  // namespace quarvel
