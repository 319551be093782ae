#include "driver/LinkSequence.h"

#include <unistd.h>

#include <ostream>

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

void ReportOutputFailure(Context& ctx, const OutputFile& file) {
  if (!file.error().empty()) ctx.channels.err << file.error() << '\n';
}

// Closes an output file that was written completely; a failed write or
// close leaves a truncated file, which is removed so that no tool reads it.
bool CloseComplete(Context& ctx, OutputFile& file) {
  if (file.Close()) return true;
  ReportOutputFailure(ctx, file);
  ::unlink(file.path().c_str());
  return false;
}

// "T:" is checked before anything is written, so that a refused one costs no
// assembler run; the run then ends as when the link script cannot be opened.
bool TempDirAccepted(Context& ctx) {
  std::string reason;
  if (!host::TempDir(ctx.settings.env, &reason).empty()) return true;
  ctx.channels.err << "Temporary directory refused: " << reason << '\n'
            << "Remove it, or set TMPDIR to a directory of your own.\n";
  ctx.channels.LnkFileName = ConstructName("T:", ctx.settings.PgmModName, ".lnk");
  PrintErr(ctx, kErrUnclassified, ctx.channels.LnkFileName);
  return false;
}

}  // namespace

void LinkProgram(Context& ctx, std::string name) {
  ctx.channels.out << "\n    " << name << '\n';
  DiscardList(ctx.catalogue.ModuleList);
  ctx.catalogue.NumInitOnly = ctx.catalogue.NumTermOnly = ctx.catalogue.NumInitAndTerm = 0;

  std::string root(kSystemRTS);
  GetModule(ctx, nullptr, root, NullKey);
  if (ctx.settings.UseLibc) {
    std::string cLib(kCNewLib);
    GetModule(ctx, nullptr, cLib, NullKey);
  }
  GetModule(ctx, nullptr, name, NullKey);

  auto produce = [&] {
    if ((ctx.diag.ErrStatus & 0xFFFF) != 0) {
      if ((ctx.diag.ErrStatus & (1u << kErrKeyMismatch)) != 0)
        PrintKeyMismatches(ctx, ctx.catalogue.ModuleList.Header());
      return;
    }
    Assert(!PopDiscardMLNode(ctx.catalogue.EnteredList), "Bug: EnteredList not empty after pass 1",
           kAtLinkProgram);
    StopIfInterrupted();
    if (ctx.settings.DebugTrace) ctx.debug.DebugOn();
    if (!TempDirAccepted(ctx)) return;

    if (!OpenStartupFile(ctx, ctx.settings.OutDir, ctx.settings.PgmModName, ctx.channels.StartupFileName)) {
      ReportOutputFailure(ctx, ctx.channels.StartupChan);
      PrintErr(ctx, kErrCantOpenOutput, ctx.channels.StartupFileName);
      return;
    }
    IntroStartupFile(ctx, ctx.settings.PgmModName, ctx.channels.StartupFileName);
    CallsStartupFile(ctx, ctx.settings.PgmModName);
    FinishStartupFile(ctx, kCompilerId);
    if (!CloseComplete(ctx, ctx.channels.StartupChan)) {
      PrintErr(ctx, kErrCantOpenOutput, ctx.channels.StartupFileName);
      return;
    }
    Assert(ctx, RunAssembler(ctx), "", kErrAsFail, kAtLinkProgram);

    if (!OpenLnkFile(ctx, ctx.settings.PgmModName, ctx.channels.LnkFileName)) {
      ReportOutputFailure(ctx, ctx.channels.LnkChan);
      PrintErr(ctx, kErrUnclassified, ctx.channels.LnkFileName);
      return;
    }
    Assert(DoLnkFile(ctx, ctx.settings.OutDir, ctx.settings.PgmModName), "DoLnkFile returned FALSE",
           kAtLinkProgram);
    if (!CloseComplete(ctx, ctx.channels.LnkChan)) {
      PrintErr(ctx, kErrUnclassified, ctx.channels.LnkFileName);
      return;
    }
    Assert(ctx, RunLinker(ctx, ctx.settings.OutDir, ctx.settings.PgmModName), "", kErrLdFail, kAtLinkProgram);
  };
  produce();
  CleanupModuleList(ctx.catalogue);
}

}  // namespace quarvel
