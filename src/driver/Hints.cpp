#include "driver/Hints.h"

#include <ostream>

#include "model/ObjectDirectories.h"
#include "platform/Host.h"

namespace quarvel {
namespace {

void Hint(Context& ctx, std::string line) { ctx.channels.hints.push_back(std::move(line)); }

std::string Shown(const std::string& dir) { return dir.empty() ? "./" : dir; }

}  // namespace

void HintCommandLine(Context& ctx) {
  Hint(ctx, "Run 'quarvel --help' for the options, or see quarvel(1).");
}

void HintMissingDirectories(Context& ctx) {
  for (const ObjectDirectory& dir : ObjectDirectoriesOf(ctx.settings)) {
    const bool named = dir.origin == ObjectDirectory::Origin::InDir ||
                       dir.origin == ObjectDirectory::Origin::Library;
    if (named && !host::IsDirectory(Shown(dir.prefix))) {
      Hint(ctx, "Warning: the object directory " + dir.prefix + " (" + dir.originText +
                    ") does not exist");
    }
  }
}

void HintMissingModule(Context& ctx, const MissingObject& missing) {
  std::string line = missing.module + ".o, ";
  line +=
      missing.importer.empty() ? "a root of the program," : "imported by " + missing.importer + ",";
  line += " is in none of the object directories:";
  Hint(ctx, line);
  for (const ObjectDirectory& dir : ObjectDirectoriesOf(ctx.settings))
    Hint(ctx, "  " + Shown(dir.prefix) + "  (" + dir.originText + ")");
}

void HintOtherModuleName(Context& ctx, const ModuleInfo& module) {
  if (module.requestedName.empty() || module.requestedName == module.name) return;
  Hint(ctx, "Warning: " + ObjectFileName(ctx.settings.ObjDirList, module) + " holds the module " +
                module.name + " (its own key symbol), not " + module.requestedName +
                "; the link will look for " + module.name + ".o");
}

void WriteHints(Context& ctx) {
  for (const std::string& line : ctx.channels.hints) ctx.channels.err << line << '\n';
  ctx.channels.hints.clear();
  ctx.channels.err << std::flush;
}

void HintTerminationOnly(Context& ctx) {
  if (ctx.catalogue.NumTermOnly == 0) return;
  std::string names;
  MLHeader modules = ctx.catalogue.ModuleList.Header();
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    if (!node->info->hasTerm || node->info->hasInit) continue;
    names += (names.empty() ? "" : ", ") + node->info->name;
  }
  Hint(ctx,
       "A termination body without an initialisation body (FINALLY without BEGIN) "
       "cannot be linked yet: " +
           names);
}

}  // namespace quarvel
