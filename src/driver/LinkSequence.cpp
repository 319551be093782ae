#include "driver/LinkSequence.h"

#include <unistd.h>

#include <iostream>

#include "diag/Diagnostics.h"
#include "diag/MismatchReport.h"
#include "objinfo/Discovery.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/Assertions.h"
#include "support/TextTokens.h"

namespace quarvel {
namespace {

constexpr std::string_view kAtLinkProgram = "Quarvel.LinkProgram";

void ReportOutputFailure(const OutputFile& file) {
  if (!file.error().empty()) std::cerr << file.error() << '\n';
}

// Closes an output file that was written completely; a failed write or
// close leaves a truncated file, which is removed so that no tool reads it.
bool CloseComplete(OutputFile& file) {
  if (file.Close()) return true;
  ReportOutputFailure(file);
  ::unlink(file.path().c_str());
  return false;
}

// "T:" is checked before anything is written, so that a refused one costs no
// assembler run; the run then ends as when the link script cannot be opened.
bool TempDirAccepted(Context& ctx) {
  std::string reason;
  if (!host::TempDir(&reason).empty()) return true;
  std::cerr << "Temporary directory refused: " << reason << '\n'
            << "Remove it, or set TMPDIR to a directory of your own.\n";
  ctx.LnkFileName = ConstructName("T:", ctx.PgmModName, ".lnk");
  PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
  return false;
}

}  // namespace

void LinkProgram(Context& ctx, std::string name) {
  ctx.out << "\n    " << name << '\n';
  DiscardList(ctx.ModuleList);
  ctx.NumInitOnly = ctx.NumTermOnly = ctx.NumInitAndTerm = 0;

  std::string root(kSystemRTS);
  GetModule(ctx, nullptr, root, NullKey);
  if (ctx.UseLibc) {
    std::string cLib(kCNewLib);
    GetModule(ctx, nullptr, cLib, NullKey);
  }
  GetModule(ctx, nullptr, name, NullKey);

  auto produce = [&] {
    if ((ctx.ErrStatus & 0xFFFF) != 0) {
      if ((ctx.ErrStatus & (1u << kErrKeyMismatch)) != 0)
        PrintKeyMismatches(ctx, ctx.ModuleList.Header());
      return;
    }
    Assert(!PopDiscardMLNode(ctx.EnteredList), "Bug: EnteredList not empty after pass 1",
           kAtLinkProgram);
    StopIfInterrupted();
    if (ctx.DebugTrace) ctx.debug.DebugOn(0);
    if (!TempDirAccepted(ctx)) return;

    if (!OpenStartupFile(ctx, ctx.OutDir, ctx.PgmModName, ctx.StartupFileName)) {
      ReportOutputFailure(ctx.StartupChan);
      PrintErr(ctx, kErrCantOpenOutput, ctx.StartupFileName);
      return;
    }
    IntroStartupFile(ctx, ctx.PgmModName, ctx.StartupFileName);
    CallsStartupFile(ctx, ctx.PgmModName);
    FinishStartupFile(ctx, kCompilerId);
    if (!CloseComplete(ctx.StartupChan)) {
      PrintErr(ctx, kErrCantOpenOutput, ctx.StartupFileName);
      return;
    }
    Assert(ctx, RunAssembler(ctx), "", kErrAsFail, kAtLinkProgram);

    if (!OpenLnkFile(ctx, ctx.PgmModName, ctx.LnkFileName)) {
      ReportOutputFailure(ctx.LnkChan);
      PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
      return;
    }
    Assert(DoLnkFile(ctx, ctx.OutDir, ctx.PgmModName), "DoLnkFile returned FALSE",
           kAtLinkProgram);
    if (!CloseComplete(ctx.LnkChan)) {
      PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
      return;
    }
    Assert(ctx, RunLinker(ctx, ctx.OutDir, ctx.PgmModName), "", kErrLdFail, kAtLinkProgram);
  };
  produce();
  CleanupModuleList(ctx);
}

}  // namespace quarvel
