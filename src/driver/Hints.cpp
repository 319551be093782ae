#include "driver/Hints.h"

#include <ostream>

#include "objinfo/ObjectDirectories.h"
#include "objinfo/SearchReport.h"
#include "platform/Host.h"
#include "support/NameList.h"

namespace quarvel {
inline namespace driver {
namespace {

void Hint(Context& ctx, std::string line) { ctx.channels.hints.push_back(std::move(line)); }

std::vector<ObjectDirectory> DirectoriesOf(const LinkOptions& options) {
  return ObjectDirectoriesOf(options.env, options.programDir, options.inDir);
}

}  // namespace

void HintCommandLine(Context& ctx, const Error& refusal) {
  Hint(ctx, "The command line does not fit the template: " + refusal.message + ".");
  Hint(ctx, "Run 'quarvel --help' for the options, or see quarvel(1).");
}

void HintProgramPath(Context& ctx, std::string_view path) {
  const std::optional<ProgramPathFault> fault = ProgramPathFaultOf(path);
  if (!fault) return;
  Hint(ctx, "'" + std::string(path) + "' names no module: " + fault->reason + ".");
  if (!fault->wayRound.empty()) Hint(ctx, "Instead, " + fault->wayRound + ".");
}

void HintMissingDirectories(Context& ctx, const LinkOptions& options) {
  constexpr ObjectDirectory::Origin kNamed[] = {ObjectDirectory::Origin::InDir,
                                                ObjectDirectory::Origin::Library};
  for (std::string& line : MissingDirectoryLines(DirectoriesOf(options), kNamed))
    Hint(ctx, std::move(line));
}

void HintMissingModule(Context& ctx, const LinkOptions& options, const MissingObject& missing) {
  std::string line = missing.module + ".o, ";
  line +=
      missing.importer.empty() ? "a root of the program," : "imported by " + missing.importer + ",";
  line += " is in none of the object directories:";
  Hint(ctx, line);
  for (std::string& dir : SearchedDirectoryLines(DirectoriesOf(options))) Hint(ctx, std::move(dir));
  // The walk stops at the first missing module: the directories are listed
  // once in a run.
  const std::string near = DidYouMean(NearObjects(options.objectDirectories).Of(missing.module));
  if (!near.empty()) Hint(ctx, missing.module + ": " + near);
}

void HintOtherModuleName(Context& ctx, const FoundProgram& found, const FoundModule& module) {
  if (module.requested == kNoName) return;
  const std::string name(found.Name(module));
  Hint(ctx, "Warning: " + found.ObjectPath(module) + " holds the module " + name +
                " (its own key symbol), not " + std::string(found.Name(module.requested)) +
                "; the link will look for " + name + ".o");
}

void WriteHints(Context& ctx) {
  for (const std::string& line : ctx.channels.hints) ctx.channels.err << line << '\n';
  ctx.channels.hints.clear();
  ctx.channels.err << std::flush;
}

void HintForeignObjects(Context& ctx, const FoundProgram& found) {
  for (std::string& line : ForeignObjectLines(found.foreign)) Hint(ctx, std::move(line));
}

void HintTerminationOnly(Context& ctx, const FoundProgram& found) {
  NameList names;
  for (const FoundModule& module : found.modules) {
    if (module.hasTerm && !module.hasInit) names.Add(found.Name(module));
  }
  if (names.empty()) return;
  Hint(ctx,
       "A termination body without an initialisation body (FINALLY without BEGIN) "
       "cannot be linked yet: " +
           names.Text());
}

}  // namespace driver
}  // namespace quarvel
