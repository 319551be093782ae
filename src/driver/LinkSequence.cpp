#include "driver/LinkSequence.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

#include "diag/Diagnostics.h"
#include "diag/Listing.h"
#include "diag/MismatchReport.h"
#include "driver/Hints.h"
#include "model/ObjectDirectories.h"
#include "objinfo/Discovery.h"
#include "output/Depfile.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/FileLock.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"
#include "support/Assertions.h"
#include "support/Expected.h"
#include "support/Overloaded.h"
#include "support/ScopeExit.h"
#include "support/TextTokens.h"

namespace quarvel {
namespace {

constexpr std::string_view kAtLinkProgram = "Quarvel.LinkProgram";
// How long a link waits for another link of the same program before it
// says so.
constexpr std::chrono::seconds kTurnPatience{1};

// How a step of the link fails, the one way for all of them: a note first
// on the error output (when there is one); then either the run stops with
// stop, after recording code (when there is one), or the error line of code
// with text is printed and nothing more is done for the program module. A
// failure without code and stop was reported by the step itself.
struct LinkFailure {
  std::string note;
  std::optional<ErrCode> code;
  std::string text;
  std::optional<Stop> stop;
};

using Step = Expected<void, LinkFailure>;

Unexpected<LinkFailure> AlreadyReported() { return {LinkFailure{}}; }

Unexpected<LinkFailure> ErrorLine(ErrCode code, std::string text, std::string note) {
  return {LinkFailure{std::move(note), code, std::move(text), std::nullopt}};
}

Unexpected<LinkFailure> StopLink(Stop stop, std::optional<ErrCode> code = std::nullopt,
                                 std::string note = {}) {
  return {LinkFailure{std::move(note), code, {}, std::move(stop)}};
}

void Fail(Context& ctx, const LinkFailure& failure) {
  if (!failure.note.empty()) ctx.channels.err << failure.note << '\n';
  if (failure.stop) {
    if (failure.code) ProcessErrorCode(ctx, *failure.code, ErrorPrefix::None);
    Halt(*failure.stop);
  }
  if (failure.code) PrintErr(ctx, *failure.code, failure.text);
}

// The steps in order, up to the first that fails; its failure.
template <typename... Steps>
Step FirstFailure(Steps&&... steps) {
  Step result;
  static_cast<void>(((result = steps(), static_cast<bool>(result)) && ...));
  return result;
}

// What the link shows of discovery while it goes: the listing with
// -verbose, and the error and warning lines of the problems, each in its
// place among the listing's lines.
class LinkObserver : public DiscoveryObserver {
 public:
  explicit LinkObserver(Context& ctx) : ctx_(ctx) {}

  void Entered(const ModuleInfo& module) override {
    if (ctx_.settings.Verbose) ListModule(ctx_, module, module.imports.Header());
    HintOtherModuleName(ctx_, module);
  }

  void Met(const Problem& problem) override {
    std::visit(Overloaded{
                   [this](const MissingObject& p) {
                     PrintErr(ctx_, kErrCantOpenObj, p.fileName);
                     if (!p.reason.empty()) {
                       ctx_.channels.err << p.fileName << ": " << p.reason << '\n';
                     } else {
                       HintMissingModule(ctx_, p);
                     }
                   },
                   [this](const OutOfMemory&) { PrintErr(ctx_, kErrNoMemory, {}); },
                   [this](const MismatchedImport& p) { PrintErr(ctx_, kErrKeyMismatch, p.module); },
                   [this](const ImportCycle& p) {
                     // The chain is the entered stack as the walk meets the cycle.
                     PrintErrML(ctx_, kWarnMutualImport, ctx_.catalogue.EnteredList.Header(),
                                p.module);
                   },
                   // These end the walk; the link stops after it, and says so then.
                   [](const MalformedObject&) {},
                   [](const NoKeyInfo&) {},
               },
               problem);
  }

 private:
  Context& ctx_;
};

// The stop at the problem that ended discovery. An object file without key
// information is shown on the debug trace first, and a malformed one is
// named with its fault on the error output.
Unexpected<LinkFailure> StopAfterDiscovery(Context& ctx, const Problem& problem) {
  if (const auto* noKey = std::get_if<NoKeyInfo>(&problem)) {
    ctx.debug.DebugOn();
    ctx.debug.DebugPause(noKey->fileName + " -> M2 Key Info not found in obj file", 0);
    ctx.debug.DebugPause(noKey->module, static_cast<std::int32_t>(noKey->module.size()));
  }
  const auto* malformed = std::get_if<MalformedObject>(&problem);
  const std::optional<Stop> stop = StopFor(problem);
  return StopLink(stop ? *stop : Stop{"BUG: discovery stopped without a stop", kAtLinkProgram},
                  std::nullopt, malformed ? malformed->failure.note : std::string());
}

// Discovery from the roots, with its listing and error lines; with an
// error among them, the key-mismatch report when there is a mismatch, and
// nothing more.
Step DiscoverModules(Context& ctx, std::string program) {
  LinkObserver observer(ctx);
  const Discovery found =
      Discover(ctx, ProgramRoots(ctx.settings, std::move(program)), {}, &observer);
  if (found.stopped) return StopAfterDiscovery(ctx, found.problems.back());
  if (!AnyError(ctx)) return {};
  if (HasError(ctx, kErrKeyMismatch)) PrintKeyMismatches(ctx, ctx.catalogue.ModuleList.Header());
  return AlreadyReported();
}

// Before any output: discovery left nothing half entered, no interrupt
// came, and "T:" is accepted, so that a refused one costs no assembler run
// (the link then ends as when the link script cannot be opened).
Step PrepareOutput(Context& ctx) {
  if (PopDiscardMLNode(ctx.catalogue.EnteredList)) {
    return StopLink({"Bug: EnteredList not empty after pass 1", kAtLinkProgram});
  }
  StopIfInterrupted();
  if (ctx.settings.DebugTrace) ctx.debug.DebugOn();
  host::TempDirRefusal refused;
  if (!host::TempDir(ctx.settings.env, refused).empty()) return {};
  ctx.channels.LnkFileName = ConstructName("T:", ctx.settings.PgmModName, ".lnk");
  return ErrorLine(kErrUnclassified, ctx.channels.LnkFileName,
                   "Temporary directory refused: " + refused.reason +
                       (refused.removable ? "\nRemove it, or set TMPDIR to a directory of your own."
                                          : "\nSet TMPDIR to a directory of your own."));
}

// The startup object is OutDir P_start.o; when that is the object file of
// a module of the program (one named P_start, found in OutDir), the
// assembler would overwrite the module, and every later link would fail
// on it. Nothing is written for such a program.
Step KeepModuleObjects(Context& ctx) {
  const Settings& settings = ctx.settings;
  const std::string startObject = ConstructName(settings.OutDir, settings.PgmModName, "_start.o");
  MLHeader modules = ctx.catalogue.ModuleList.Header();
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    if (!host::SameFile(ObjectFileName(settings.ObjDirList, *node->info), startObject)) continue;
    return ErrorLine(kErrCantOpenOutput, startObject,
                     startObject + ": the object file of module " + node->info->name +
                         ", which the startup object of " + settings.PgmModName +
                         " would overwrite; link into another -outdir or rename the module");
  }
  return {};
}

// Links of one program by one user take turns: the program's link script
// has one name in "T:", which the console shows, so each link holds the
// script's lock from the startup source's write until ld has ended. Links
// of other programs never wait for each other.
Step TakeTurn(Context& ctx, host::FileLock& turn) {
  const std::string script = LnkFilePath(ctx.settings.env, ctx.settings.PgmModName);
  if (script.empty()) return {};  // "T:" refused: the link script's step says so
  std::string error;
  const auto waiting = [&] {
    ctx.channels.err << "Waiting for " << script << ": another link of " << ctx.settings.PgmModName
                     << " is using it\n"
                     << std::flush;
  };
  switch (turn.Acquire(script + ".lock", kTurnPatience, waiting, error)) {
    case host::FileLock::Outcome::Locked:
      return {};
    case host::FileLock::Outcome::Interrupted:
      StopIfInterrupted();
      break;
    case host::FileLock::Outcome::Failed:
      break;
  }
  ctx.channels.LnkFileName = script;
  return ErrorLine(kErrUnclassified, script, error);
}

Step WriteStartupSource(Context& ctx) {
  const Settings& settings = ctx.settings;
  Channels& channels = ctx.channels;
  HintTerminationOnly(ctx);
  if (const auto fits = StartupSourceFits(ctx); !fits) {
    return StopLink({fits.error(), kAtLinkProgram});
  }
  if (!OpenStartupFile(ctx, settings.OutDir, settings.PgmModName, channels.StartupFileName)) {
    return ErrorLine(kErrCantOpenOutput, channels.StartupFileName, channels.StartupChan.error());
  }
  IntroStartupFile(ctx, settings.PgmModName, channels.StartupFileName);
  CallsStartupFile(ctx, settings.PgmModName);
  FinishStartupFile(ctx, kCompilerId);
  if (!channels.StartupChan.Close()) {
    return ErrorLine(kErrCantOpenOutput, channels.StartupFileName, channels.StartupChan.error());
  }
  return {};
}

Step Assemble(Context& ctx) {
  if (RunAssembler(ctx)) return {};
  return StopLink({std::string(ErrorMessage(kErrAsFail)), kAtLinkProgram}, kErrAsFail);
}

// OpenLnkFile says why the script did not open, and the failure says it
// again.
Step WriteLinkScript(Context& ctx) {
  const Settings& settings = ctx.settings;
  Channels& channels = ctx.channels;
  if (!OpenLnkFile(ctx, settings.PgmModName, channels.LnkFileName)) {
    return ErrorLine(kErrUnclassified, channels.LnkFileName, channels.LnkChan.error());
  }
  if (!DoLnkFile(ctx, settings.OutDir, settings.PgmModName)) {
    return StopLink({"DoLnkFile returned FALSE", kAtLinkProgram});
  }
  if (!channels.LnkChan.Close()) {
    return ErrorLine(kErrUnclassified, channels.LnkFileName, channels.LnkChan.error());
  }
  return {};
}

Step Link(Context& ctx) {
  if (RunLinker(ctx, ctx.settings.OutDir, ctx.settings.PgmModName)) return {};
  return StopLink({std::string(ErrorMessage(kErrLdFail)), kAtLinkProgram}, kErrLdFail);
}

// The object file of every module as opened, in link order: the
// prerequisites of the depfile's rule.
std::vector<std::string> DepfileObjects(Context& ctx) {
  std::vector<std::string> objects;
  MLHeader modules = ctx.catalogue.ModuleList.Header();
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);)
    objects.push_back(ObjectFileName(ctx.settings.ObjDirList, *node->info));
  return objects;
}

// With QUARVEL_DEPFILE, a name that make or ninja would misread stops the
// link before anything is written or run, with the error of a depfile that
// cannot be written.
Step CheckDepfileNames(Context& ctx) {
  const std::string& path = ctx.settings.env.depFile;
  if (path.empty()) return {};
  const auto fault = DepfileFault(ConstructName(ctx.settings.OutDir, ctx.settings.PgmModName),
                                  DepfileObjects(ctx));
  if (!fault) return {};
  return ErrorLine(kErrCantOpenOutput, path, path + ": " + *fault);
}

// With QUARVEL_DEPFILE, the make rule of the program just linked: the
// program, as ld wrote it, depends on every object file read. It is an
// output like the others: one that cannot be written fails the run.
Step WriteDepfile(Context& ctx) {
  const std::string& path = ctx.settings.env.depFile;
  if (path.empty()) return {};
  std::string error;
  const auto text = DepfileText(ConstructName(ctx.settings.OutDir, ctx.settings.PgmModName),
                                DepfileObjects(ctx), error);
  if (!text) return ErrorLine(kErrCantOpenOutput, path, path + ": " + error);
  if (!ReplaceFile(path, *text, error)) return ErrorLine(kErrCantOpenOutput, path, error);
  return {};
}

}  // namespace

void LinkProgram(Context& ctx, std::string name) {
  ctx.channels.out << "\n    " << name << '\n';
  const ScopeExit release([&ctx] { CleanupModuleList(ctx.catalogue); });
  host::FileLock turn;
  const Step linked = FirstFailure(
      [&] { return DiscoverModules(ctx, std::move(name)); }, [&] { return PrepareOutput(ctx); },
      [&] { return KeepModuleObjects(ctx); }, [&] { return CheckDepfileNames(ctx); },
      [&] { return TakeTurn(ctx, turn); }, [&] { return WriteStartupSource(ctx); },
      [&] { return Assemble(ctx); }, [&] { return WriteLinkScript(ctx); },
      [&] {
        const Step linkedProgram = Link(ctx);
        turn.Release();
        return linkedProgram;
      },
      [&] { return WriteDepfile(ctx); });
  if (!linked) Fail(ctx, linked.error());
}

}  // namespace quarvel
