#include "driver/LinkSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "driver/Diagnostics.h"
#include "driver/DiscoveryConsole.h"
#include "driver/DiscoveryVerdict.h"
#include "driver/Hints.h"
#include "driver/LinkFailure.h"
#include "driver/LinkPlan.h"
#include "driver/MismatchReport.h"
#include "driver/RunInterrupt.h"
#include "objinfo/FindProgram.h"
#include "output/Depfile.h"
#include "output/LinkPaths.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/FileLock.h"
#include "platform/OutputFile.h"
#include "platform/OutputTarget.h"
#include "platform/TempDir.h"
#include "platform/Temporaries.h"
#include "platform/ToolDir.h"
#include "support/Overloaded.h"

namespace quarvel {
inline namespace driver {
namespace {

constexpr std::string_view kAtLinkProgram = "Quarvel.LinkProgram";
constexpr std::string_view kAtMeet = "Discovery.Meet";
constexpr std::string_view kAtDoLnkFile = "QuarvelOut.DoLnkFile";
// How long a link waits for another link of the same program, or for the
// reader of a FIFO it writes, before it says so.
constexpr std::chrono::seconds kWaitPatience{1};

// The stop at the problem that ended discovery. An object file without key
// information is shown on the debug trace first, and a malformed one is
// named with its fault on the error output.
LinkFailure StopAfterDiscovery(Context& ctx, const Problem& problem) {
  return std::visit(
      Overloaded{
          [](const MissingObject&) {
            return StopLink({"OpenElf() FAIL", kAtMeet});
          },
          [&ctx](const NoKeyInfo& p) {
            ctx.debug.DebugOn();
            ctx.debug.DebugPause(p.fileName + " -> M2 Key Info not found in obj file", 0);
            ctx.debug.DebugPause(p.module, static_cast<std::int32_t>(p.module.size()));
            return StopLink({"M2 Key Info not found in file", kAtMeet});
          },
          [](const OutOfMemory&) {
            return StopLink({"Quarvel out of memory", kAtMeet});
          },
          [](const MalformedObject& p) {
            MalformedWording wording = Wording(p);
            return StopLink({std::move(wording.headline), wording.place}, std::nullopt,
                            std::move(wording.note));
          },
          [](const auto&) {
            return StopLink({"BUG: discovery stopped without a stop", kAtLinkProgram});
          },
      },
      problem);
}

// What discovery's verdict does: the errors that its lines showed go into
// the run's status; an interrupt ends the run at once; a stop of the walk
// stops the run; with an error among the problems, the key-mismatch report
// when there is a mismatch, and nothing more.
Step AfterDiscovery(Context& ctx, const LinkOptions& options, const FoundProgram& found) {
  const DiscoveryVerdict verdict = VerdictOf(found);
  for (const ErrCode code : verdict.errors) RecordError(ctx.diag, code);
  HintForeignObjects(ctx, found);
  HintShadowed(ctx, options, found);
  switch (verdict.next) {
    case DiscoveryVerdict::Next::Link:
      return {};
    case DiscoveryVerdict::Next::Interrupted:
      // The program found is not whole: it is never linked.
      StopIfInterrupted();
      return AlreadyReported();
    case DiscoveryVerdict::Next::Stop:
      if (verdict.stop == nullptr)
        return StopLink({"BUG: discovery stopped without a stop", kAtLinkProgram});
      return StopAfterDiscovery(ctx, *verdict.stop);
    case DiscoveryVerdict::Next::EndLink:
      break;
  }
  if (verdict.mismatches) {
    const ProgramView view(found);
    PrintKeyMismatches(ctx, view, options.verbose);
    HintRecompile(ctx, options, view);
  }
  return AlreadyReported();
}

// Before any output: no interrupt came, and "T:" was accepted, so that a
// refused one costs no assembler run (the link then ends as when the link
// script cannot be opened).
Step RefuseTempDir(const LinkPlan& plan) {
  StopIfInterrupted();
  if (plan.tempDir) return {};
  const Error& refused = plan.tempDir.error();
  const bool removable =
      refused.CodeAs<platform::TempDirFault>() == platform::TempDirFault::kRemovable;
  return ErrorLine(kErrUnclassified, plan.paths.linkScript,
                   "Temporary directory refused: " + refused.Text() +
                       (removable ? "\nRemove it, or set TMPDIR to a directory of your own."
                                  : "\nSet TMPDIR to a directory of your own."));
}

// The startup object is OutDir P_start.o; when that is the object file of
// a module of the program (one named P_start, found in OutDir), the
// assembler would overwrite the module, and every later link would fail
// on it. Nothing is written for such a program. Discovery noted the
// modules whose object file it is, from the identity of the file that each
// module's read had open.
Step KeepModuleObjects(const FoundProgram& found, const LinkPaths& paths) {
  const std::string& startObject = paths.startupObject;
  const auto& over = found.writtenOver;
  for (const FoundModule& module : found.modules) {
    if (std::find(over.begin(), over.end(), module.name) == over.end()) continue;
    return ErrorLine(kErrCantOpenOutput, startObject,
                     startObject + ": the object file of module " +
                         std::string(found.Name(module)) + ", which the startup object of " +
                         paths.programModule +
                         " would overwrite; link into another -outdir or rename the module");
  }
  return {};
}

// A directory at the program's or the map file's name would take ld's
// output inside it, under a name of ld's choosing, and a FIFO or a device
// at the program's or the startup object's name would be replaced by the
// tool's output, so each is refused before anything is written, as one at
// the startup source's name is. A map file may go to a FIFO or device of
// the user's own, or to standard output, which ld writes as it stands.
Step RefuseNonFilesAtOutputs(const LinkPaths& paths) {
  const std::pair<const std::string*, bool> outputs[] = {
      {&paths.startupObject, false}, {&paths.program, false}, {&paths.mapFile, true}};
  for (const auto& [path, inPlace] : outputs) {
    if (path->empty()) continue;
    if (const Expected<void> writable = platform::CheckChildOutput(*path, inPlace); !writable)
      return ErrorLine(kErrCantOpenOutput, *path, writable.error().Text());
  }
  return {};
}

// Links of one program by one user take turns: the program's link script
// has one name in "T:", which the console shows, so each link holds the
// script's lock from the startup source's write until ld has ended. Links
// of other programs never wait for each other. The lock held, or the
// error of the wait (an interrupt among them).
Expected<platform::FileLock> TakeTurn(Context& ctx, const LinkPaths& paths) {
  const std::string& script = paths.linkScript;
  const auto waiting = [&] {
    ctx.channels.Waits() << "Waiting for " << script << ": another link of " << paths.programModule
                         << " is using it\n"
                         << std::flush;
  };
  platform::FileLock turn;
  if (Expected<void> taken = turn.Acquire(script + ".lock", kWaitPatience, waiting); !taken)
    return std::move(taken.error());
  return turn;
}

// The end of a link whose turn did not come.
LinkFailure NoTurn(const LinkPaths& paths, const Error& error) {
  StopIfInterrupt(error);
  return ErrorLine(kErrUnclassified, paths.linkScript, error.Text());
}

// The startup source, written whole or not at all.
Step StartupSource(Context& ctx, const LinkOptions& options, const FoundProgram& found,
                   const LinkPaths& paths) {
  if (const auto fits = StartupSourceFits(found); !fits) {
    return StopLink({fits.error().message, kAtLinkProgram});
  }
  const StartupConsole console{.echo = options.verbose ? &ctx.channels.out : nullptr,
                               .trace = ctx.debug};
  const Expected<void> written =
      WriteStartupFile(paths.startupSource, found, paths, options.minStack, kCompilerId, console);
  if (written) return {};
  return ErrorLine(kErrCantOpenOutput, paths.startupSource, written.error().Text());
}

// The stop of a tool run that failed, with the tool's error code (the run
// has said on the error output why it failed); the end of the run when the
// tool did not start because the run was interrupted.
Step ToolStop(const Expected<std::vector<platform::PlacedFile>>& run, ErrCode code) {
  if (run) return {};
  StopIfInterrupt(run.error());
  return StopLink({std::string(ErrorMessage(code)), kAtLinkProgram}, code);
}

// The link script, written whole or not at all. A file that does not open
// is told on the error output by the writer, and again by the failure.
Step LinkScript(Context& ctx, const LinkOptions& options, const FoundProgram& found,
                const LinkPaths& paths) {
  const Expected<void> written =
      WriteLinkScript(paths.linkScript, ctx.channels.err, found, paths, options.libraries);
  if (written) return {};
  if (written.error().CodeAs<LinkScriptFault>() == LinkScriptFault::kItem)
    return StopLink({written.error().message, kAtDoLnkFile});
  return ErrorLine(kErrUnclassified, paths.linkScript, written.error().Text());
}

// With QUARVEL_DEPFILE naming a file, just before ld starts: a rule that
// makes the program out of date whatever its time, so that when quarvel is
// killed outright after the new program is put in place and before the
// real rule is written, the next make links again instead of going by the
// rule of the program before, which may lack an object file of the new
// one. WriteDepfile puts the real rule in its place once ld has succeeded.
// A device or a FIFO keeps nothing for a later make and gets the real rule
// alone. A rule that cannot be written here stops the link before ld, with
// the error of a depfile that cannot be written. (CheckDepfileNames has
// refused a program that cannot be named.)
Step MarkProgramUnfinished(const LinkPaths& paths) {
  const std::string& path = paths.depfile;
  if (path.empty() || platform::IsWrittenInPlace(path)) return {};
  const Expected<std::string> text = UnfinishedDepfileText(paths.program);
  if (!text) return ErrorLine(kErrCantOpenOutput, path, path + ": " + text.error().message);
  if (const Expected<void> written = ReplaceFile(path, *text); !written)
    return ErrorLine(kErrCantOpenOutput, path, written.error().Text());
  return {};
}

// ld, given the startup object that the assembler put in place: ld's
// output is put in place only if that is still there as it was put.
Step Link(Context& ctx, const LinkPlan& plan, std::vector<platform::PlacedFile> startupObject) {
  if (Step unmarked = MarkProgramUnfinished(plan.paths)) return unmarked;
  ToolCommand linker = plan.linker;
  linker.held = std::move(startupObject);
  return ToolStop(RunTool(linker, ctx.channels.out, ctx.channels.err, ctx.channels.toolNoise),
                  kErrLdFail);
}

// The object file of every module as opened, in link order: the
// prerequisites of the depfile's rule.
std::vector<std::string> DepfileObjects(const FoundProgram& found) {
  std::vector<std::string> objects;
  objects.reserve(found.modules.size());
  for (const FoundModule& module : found.modules) objects.push_back(found.ObjectPath(module));
  return objects;
}

// With QUARVEL_DEPFILE, a name that make or ninja would misread stops the
// link before anything is written or run, with the error of a depfile that
// cannot be written.
Step CheckDepfileNames(const FoundProgram& found, const LinkPaths& paths) {
  if (paths.depfile.empty()) return {};
  const Expected<void> fits = DepfileNamesFit(paths.program, DepfileObjects(found));
  if (fits) return {};
  return ErrorLine(kErrCantOpenOutput, paths.depfile, paths.depfile + ": " + fits.error().message);
}

// With QUARVEL_DEPFILE, the make rule of the program just linked: the
// program, as ld wrote it, depends on every object file read. It is an
// output like the others: one that cannot be written fails the run. A
// FIFO there that no one reads for a while is said on waits.
Step WriteDepfile(const FoundProgram& found, const LinkPaths& paths, std::ostream& waits) {
  const std::string& path = paths.depfile;
  if (path.empty()) return {};
  const Expected<std::string> text = DepfileText(paths.program, DepfileObjects(found));
  if (!text) return ErrorLine(kErrCantOpenOutput, path, path + ": " + text.error().message);
  const platform::WaitNotice notice{
      kWaitPatience, [&] { waits << "Waiting for a reader of " << path << '\n'
                                 << std::flush; }};
  if (const Expected<void> written = ReplaceFile(path, *text, notice); !written)
    return ErrorLine(kErrCantOpenOutput, path, written.error().Text());
  return {};
}

// After a link that succeeded, so that a crash or a power cut never leaves
// a rule that calls a program up to date that is not on the disk whole:
// the program was written to the disk before its rename, then the
// depfile is, then the directories that name them.
Step SyncOutputs(const LinkPaths& paths) {
  std::vector<std::string> order;
  if (!paths.depfile.empty()) order.push_back(paths.depfile);
  order.push_back(platform::DirectoryOf(paths.program));
  if (!paths.depfile.empty() && platform::DirectoryOf(paths.depfile) != order.back())
    order.push_back(platform::DirectoryOf(paths.depfile));
  for (const std::string& path : order) {
    if (const Expected<void> synced = platform::SyncToDisk(path); !synced)
      return ErrorLine(kErrCantOpenOutput, path, synced.error().Text());
  }
  return {};
}

// The link after its plan and discovery, step by step up to the first that
// fails: its failure.
Step LinkFound(Context& ctx, const LinkOptions& options, const LinkPlan& plan,
               const FoundProgram& found) {
  const LinkPaths& paths = plan.paths;
  if (Step ended = AfterDiscovery(ctx, options, found)) return ended;
  if (Step refused = RefuseTempDir(plan)) return refused;
  if (Step kept = KeepModuleObjects(found, paths)) return kept;
  if (Step refused = RefuseNonFilesAtOutputs(paths)) return refused;
  if (Step misnamed = CheckDepfileNames(found, paths)) return misnamed;
  Expected<platform::FileLock> turn = TakeTurn(ctx, paths);
  if (!turn) return NoTurn(paths, turn.error());
  if (Step unwritten = StartupSource(ctx, options, found, paths)) return unwritten;
  const Expected<std::vector<platform::PlacedFile>> assembled =
      RunTool(plan.assembler, ctx.channels.out, ctx.channels.err, ctx.channels.toolNoise);
  if (Step failed = ToolStop(assembled, kErrAsFail)) return failed;
  if (Step unwritten = LinkScript(ctx, options, found, paths)) return unwritten;
  const Step linked = Link(ctx, plan, *assembled);
  turn->Release();
  if (linked) return linked;
  if (Step unwritten = WriteDepfile(found, paths, ctx.channels.Waits())) return unwritten;
  return SyncOutputs(paths);
}

}  // namespace

void LinkProgram(Context& ctx, const LinkOptions& options) {
  ctx.channels.out << "\n    " << options.program << '\n';
  const LinkPlan plan = PlanLink(options);
  DiscoveryConsole console(ctx, options);
  const FoundProgram found = FindProgram(SearchFor(options, plan, console));
  if (const Step failed = LinkFound(ctx, options, plan, found)) Fail(ctx, *failed);
}

}  // namespace driver
}  // namespace quarvel
