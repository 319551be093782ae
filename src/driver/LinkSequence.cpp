#include "driver/LinkSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "driver/Diagnostics.h"
#include "driver/DiscoveryConsole.h"
#include "driver/DiscoveryVerdict.h"
#include "driver/Hints.h"
#include "driver/LinkFailure.h"
#include "driver/MismatchReport.h"
#include "driver/RunInterrupt.h"
#include "objinfo/FindProgram.h"
#include "output/Depfile.h"
#include "output/LinkPaths.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/FileBytes.h"
#include "platform/FileLock.h"
#include "platform/OutputFile.h"
#include "platform/Process.h"
#include "platform/TempDir.h"
#include "platform/Temporaries.h"
#include "platform/ToolDir.h"
#include "support/Overloaded.h"
#include "support/TextTokens.h"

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

// Discovery from the roots, with its listing and error lines; with an
// error among them, the key-mismatch report when there is a mismatch, and
// nothing more.
// An interrupt ends the walk before the next object file is read, and the
// run at once.
Step DiscoverModules(Context& ctx, const LinkOptions& options, FoundProgram& found) {
  DiscoveryConsole observer(ctx, options);
  ProgramSearch search{.program = options.program,
                       .directories = options.objectDirectories,
                       .cLibrary = options.usesLibc,
                       .stop = platform::Interrupted,
                       .traceExit = [&ctx](std::string_view name) { DebugExit(ctx.debug, name); },
                       .observer = &observer,
                       .shadowed = true,
                       // The startup object: KeepModuleObjects refuses a module's object.
                       .written = platform::IdentityOf(LinkPathsOf(options, {}).startupObject)};
  found = FindProgram(search);
  HintForeignObjects(ctx, found);
  HintShadowed(ctx, options, found);
  const DiscoveryVerdict verdict = VerdictOf(found);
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

// What a link makes, named once from the options: its paths and the
// command lines of its tools.
struct LinkPlan {
  LinkPaths paths;
  ToolCommand assembler;
  ToolCommand linker;
};

// Before any output: no interrupt came, and "T:" is accepted, so that a
// refused one costs no assembler run (the link then ends as when the link
// script cannot be opened). The link's paths and tool commands are made
// here, once.
Step PrepareOutput(Context& ctx, const LinkOptions& options, LinkPlan& plan) {
  StopIfInterrupted();
  if (options.debugTrace) ctx.debug.DebugOn();
  const Expected<std::string> tempDir = platform::TempDir(options.env);
  plan.paths =
      tempDir ? LinkPathsOf(options, *tempDir, options.env.tempDir) : LinkPathsOf(options, "T:");
  plan.assembler = AssemblerCommand(options, plan.paths);
  plan.linker = LinkerCommand(options, plan.paths);
  // The program reaches the disk before its rename, and SyncOutputs
  // follows (its cost is in the benchmark's notes).
  plan.linker.sync = true;
  const LinkPaths& paths = plan.paths;
  if (tempDir) return {};
  const Error& refused = tempDir.error();
  const bool removable =
      refused.CodeAs<platform::TempDirFault>() == platform::TempDirFault::kRemovable;
  return ErrorLine(kErrUnclassified, paths.linkScript,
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
// of other programs never wait for each other.
Step TakeTurn(Context& ctx, const LinkPaths& paths, platform::FileLock& turn) {
  const std::string& script = paths.linkScript;
  const auto waiting = [&] {
    ctx.channels.err << "Waiting for " << script << ": another link of " << paths.programModule
                     << " is using it\n"
                     << std::flush;
  };
  const Expected<void> taken = turn.Acquire(script + ".lock", kWaitPatience, waiting);
  if (taken) return {};
  StopIfInterrupt(taken.error());
  return ErrorLine(kErrUnclassified, script, taken.error().Text());
}

Step WriteStartupSource(Context& ctx, const LinkOptions& options, const FoundProgram& found,
                        const LinkPaths& paths) {
  Channels& channels = ctx.channels;
  OutputFile& file = channels.StartupChan;
  if (const auto fits = StartupSourceFits(found); !fits) {
    return StopLink({fits.error().message, kAtLinkProgram});
  }
  if (const Expected<void> opened = OpenStartupFile(file, paths); !opened) {
    return ErrorLine(kErrCantOpenOutput, paths.startupSource, opened.error().Text());
  }
  IntroStartupFile(file, found, paths, options.minStack);
  const StartupConsole console{.echo = options.verbose ? &channels.out : nullptr,
                               .trace = ctx.debug};
  CallsStartupFile(file, found, paths, console);
  FinishStartupFile(file, kCompilerId);
  if (const Expected<void> closed = file.Close(); !closed) {
    return ErrorLine(kErrCantOpenOutput, paths.startupSource, closed.error().Text());
  }
  return {};
}

// The stop of a tool run that failed, with the tool's error code (the run
// has said on the error output why it failed); the end of the run when the
// tool did not start because the run was interrupted.
Step ToolStop(const Expected<std::vector<platform::PlacedFile>>& run, ErrCode code) {
  if (run) return {};
  StopIfInterrupt(run.error());
  return StopLink({std::string(ErrorMessage(code)), kAtLinkProgram}, code);
}

// The assembler; the startup object it made is in place once it succeeded,
// and ld's output is put in place only if it is still there as it was put.
Step Assemble(Context& ctx, LinkPlan& plan) {
  const Expected<std::vector<platform::PlacedFile>> run =
      RunTool(plan.assembler, ctx.channels.out, ctx.channels.err, ctx.channels.toolNoise);
  if (run) plan.linker.held = *run;
  return ToolStop(run, kErrAsFail);
}

// OpenLnkFile says why the script did not open, and the failure says it
// again.
Step WriteLinkScript(Context& ctx, const LinkOptions& options, const FoundProgram& found,
                     const LinkPaths& paths) {
  Channels& channels = ctx.channels;
  if (const Expected<void> opened = OpenLnkFile(channels.LnkChan, channels.err, paths); !opened) {
    return ErrorLine(kErrUnclassified, paths.linkScript, opened.error().Text());
  }
  if (const auto written = DoLnkFile(channels.LnkChan, found, paths, options.libraries); !written) {
    return StopLink({written.error().message, kAtDoLnkFile});
  }
  if (const Expected<void> closed = channels.LnkChan.Close(); !closed) {
    return ErrorLine(kErrUnclassified, paths.linkScript, closed.error().Text());
  }
  return {};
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

Step Link(Context& ctx, const LinkPlan& plan) {
  if (Step unmarked = MarkProgramUnfinished(plan.paths)) return unmarked;
  return ToolStop(RunTool(plan.linker, ctx.channels.out, ctx.channels.err, ctx.channels.toolNoise),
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
// FIFO there that no one reads for a while is said on err.
Step WriteDepfile(const FoundProgram& found, const LinkPaths& paths, std::ostream& err) {
  const std::string& path = paths.depfile;
  if (path.empty()) return {};
  const Expected<std::string> text = DepfileText(paths.program, DepfileObjects(found));
  if (!text) return ErrorLine(kErrCantOpenOutput, path, path + ": " + text.error().message);
  const platform::WaitNotice notice{
      kWaitPatience, [&] { err << "Waiting for a reader of " << path << '\n'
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

}  // namespace

void LinkProgram(Context& ctx, const LinkOptions& options) {
  ctx.channels.out << "\n    " << options.program << '\n';
  FoundProgram found;
  LinkPlan plan;
  const LinkPaths& paths = plan.paths;
  platform::FileLock turn;
  const Step failed = FirstFailure([&] { return DiscoverModules(ctx, options, found); },
                                   [&] { return PrepareOutput(ctx, options, plan); },
                                   [&] { return KeepModuleObjects(found, paths); },
                                   [&] { return RefuseNonFilesAtOutputs(paths); },
                                   [&] { return CheckDepfileNames(found, paths); },
                                   [&] { return TakeTurn(ctx, paths, turn); },
                                   [&] { return WriteStartupSource(ctx, options, found, paths); },
                                   [&] { return Assemble(ctx, plan); },
                                   [&] { return WriteLinkScript(ctx, options, found, paths); },
                                   [&] {
                                     const Step linkedProgram = Link(ctx, plan);
                                     turn.Release();
                                     return linkedProgram;
                                   },
                                   [&] { return WriteDepfile(found, paths, ctx.channels.err); },
                                   [&] { return plan.linker.sync ? SyncOutputs(paths) : Step(); });
  if (failed) Fail(ctx, *failed);
}

}  // namespace driver
}  // namespace quarvel
