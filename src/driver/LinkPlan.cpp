#include "driver/LinkPlan.h"

#include <utility>

#include "platform/FileBytes.h"
#include "platform/Interrupt.h"
#include "platform/TempDir.h"

namespace quarvel {
inline namespace driver {

LinkPlan PlanLink(const LinkOptions& options) {
  Expected<std::string> tempDir = platform::TempDir(options.env);
  // A refusal is looked at here to make the paths without it, and told by
  // the link once discovery has found a program to write.
  LinkPaths paths =
      tempDir ? LinkPathsOf(options, *tempDir, options.env.tempDir) : LinkPathsOf(options, "T:");
  ConsumeError(tempDir);
  ToolCommand assembler = AssemblerCommand(options, paths);
  ToolCommand linker = LinkerCommand(options, paths);
  // SyncOutputs follows ld's run (its cost is in the benchmark's notes).
  linker.sync = true;
  std::optional<FileIdentity> startupObject = platform::IdentityOf(paths.startupObject);
  return LinkPlan{.tempDir = std::move(tempDir),
                  .paths = std::move(paths),
                  .startupObject = startupObject,
                  .assembler = std::move(assembler),
                  .linker = std::move(linker)};
}

ProgramSearch SearchFor(const LinkOptions& options, const LinkPlan& plan,
                        DiscoveryConsole& console) {
  return ProgramSearch{
      .program = options.program,
      .directories = options.objectDirectories,
      .cLibrary = options.usesLibc,
      .stop = platform::Interrupted,
      .traceExit = [&console](std::string_view name) { console.TraceExit(name); },
      .observer = &console,
      .shadowed = true,
      .written = plan.startupObject,
  };
}

}  // namespace driver
}  // namespace quarvel
