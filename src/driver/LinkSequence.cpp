#include "driver/LinkSequence.h"

#include <unistd.h>

#include <ostream>

#include "diag/Diagnostics.h"
#include "diag/Listing.h"
#include "diag/MismatchReport.h"
#include "objinfo/Discovery.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/Assertions.h"
#include "support/Overloaded.h"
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

// What the link shows of discovery while it goes: the listing with
// -verbose, and the error and warning lines of the problems, each in its
// place among the listing's lines.
class LinkObserver : public DiscoveryObserver {
 public:
  explicit LinkObserver(Context& ctx) : ctx_(ctx) {}

  void Entered(const ModuleInfo& module) override {
    if (ctx_.settings.Verbose) ListModule(ctx_, module, module.imports.Header());
  }

  void Met(const Problem& problem) override {
    std::visit(Overloaded{
                   [this](const MissingObject& p) {
                     PrintErr(ctx_, kErrCantOpenObj, p.fileName);
                     if (!p.reason.empty()) ctx_.channels.err << p.fileName << ": " << p.reason << '\n';
                   },
                   [this](const OutOfMemory&) { PrintErr(ctx_, kErrNoMemory, {}); },
                   [this](const MismatchedImport& p) { PrintErr(ctx_, kErrKeyMismatch, p.module); },
                   [this](const ImportCycle& p) {
                     PrintErrML(ctx_, kWarnMutualImport, p.chain, p.chain.back());
                   },
                   // These stop the run after the walk, which shows them.
                   [](const MalformedObject&) {},
                   [](const NoKeyInfo&) {},
               },
               problem);
  }

 private:
  Context& ctx_;
};

// The stop of the run at the problem that ended discovery. An object file
// without key information is shown on the debug trace first, and a
// malformed one is named with its fault on the error output.
[[noreturn]] void StopAfterDiscovery(Context& ctx, const Problem& problem) {
  if (const auto* noKey = std::get_if<NoKeyInfo>(&problem)) {
    ctx.debug.DebugOn();
    ctx.debug.DebugPause(noKey->fileName + " -> M2 Key Info not found in obj file", 0);
    ctx.debug.DebugPause(noKey->module, static_cast<std::int32_t>(noKey->module.size()));
  }
  if (const auto* malformed = std::get_if<MalformedObject>(&problem)) {
    if (!malformed->failure.note.empty()) ctx.channels.err << malformed->failure.note << '\n';
  }
  const std::optional<Stop> stop = StopFor(problem);
  Halt(stop ? *stop : Stop{"BUG: discovery stopped at a problem without a stop", kAtLinkProgram});
}

}  // namespace

void LinkProgram(Context& ctx, std::string name) {
  ctx.channels.out << "\n    " << name << '\n';
  LinkObserver observer(ctx);
  const Discovery found = Discover(ctx, ProgramRoots(ctx.settings, std::move(name)), {}, &observer);
  if (found.stopped) StopAfterDiscovery(ctx, found.problems.back());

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

    CheckStartupFits(ctx, kAtLinkProgram);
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
