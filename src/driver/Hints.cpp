/*
 * Turns what a link found into lines of advice. The functions append to ctx.channels.hints as each
 * condition is met, and WriteHints prints the lines in that same order at the end of the run.
 * Where a line names a quarvel-query command, its arguments are built from this link's own
 * options, so that the query looks at the same program.
 */
#include "driver/Hints.h"

#include <ostream>

#include "objinfo/ObjectDirectories.h"
#include "objinfo/SearchReport.h"
#include "objinfo/StaleImports.h"
#include "support/NameList.h"
#include "support/TextEscapes.h"

namespace quarvel {
inline namespace driver {
namespace {

void Hint(Context& ctx, std::string line) { ctx.channels.hints.push_back(std::move(line)); }

// Shared by the missing-directory and the missing-module hints, so that both speak of the same
// directories.
std::vector<ObjectDirectory> DirectoriesOf(const LinkOptions& options) {
  return ObjectDirectoriesOf(options.env, options.programDir, options.inDir);
}

// The program and -indir as quarvel-query takes them, as words for a shell:
// the query finds the program as this link did.
std::string QueryArguments(const LinkOptions& options) {
  // The two parts are joined with no separator and quoted together as one word; -indir is left out
  // when empty.
  std::string words = ShellWord(options.programDir + options.program);
  if (!options.inDir.empty()) words += " -indir " + ShellWord(options.inDir);
  return words;
}

// The lines, the first kNamesListed of them, then "and N more" with after
// what tells where all of them are.
void HintListed(Context& ctx, const std::vector<std::string>& lines, std::string_view prefix,
                std::string_view after) {
  // The prefix is put on each listed line here and is also handed to ListedLines with the closing
  // text.
  const auto prefixed = [&](const std::string& line) { return std::string(prefix) + line; };
  for (std::string& line : ListedLines(lines, prefixed, prefix, after)) Hint(ctx, std::move(line));
}

}  // namespace

void HintCommandLine(Context& ctx, const Error& refusal) {
  Hint(ctx, "The command line does not fit the template: " + refusal.message + ".");
  Hint(ctx, "Run 'quarvel --help' for the options, or see quarvel(1).");
}

void HintProgramPath(Context& ctx, const Error& refusal) {
  Hint(ctx, "'" + refusal.file + "' " + refusal.message + ".");
  // The second line appears only for a refusal that has a way round.
  if (const std::string way = WayRoundOf(refusal); !way.empty()) Hint(ctx, "Instead, " + way + ".");
}

void HintMissingDirectories(Context& ctx, const LinkOptions& options) {
  // Only directories of these two origins are reported; one of another origin that does not exist
  // gets no hint here.
  constexpr ObjectDirectory::Origin kNamed[] = {ObjectDirectory::Origin::InDir,
                                                ObjectDirectory::Origin::Library};
  for (std::string& line : MissingDirectoryLines(DirectoriesOf(options), kNamed))
    Hint(ctx, std::move(line));
}

void HintMissingModule(Context& ctx, const LinkOptions& options, const MissingObject& missing) {
  std::string line = missing.module + ".o, ";
  // For a missing Foo that Bar imports, the line reads "Foo.o, imported by Bar, is in none of the
  // object directories:". An empty importer marks a root.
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
  // kNoName means there is no differing name to report. Otherwise requested is the name that was
  // looked for, and the module's name is the one its key symbol gave.
  if (module.requested == kNoName) return;
  const std::string name(found.Name(module));
  Hint(ctx, "Warning: " + found.ObjectPath(module) + " holds the module " + name +
                " (its own key symbol), not " + std::string(found.Name(module.requested)) +
                "; the link uses " + found.ObjectPath(module));
}

void HintRecompile(Context& ctx, const LinkOptions& options, const ProgramView& view) {
  const FoundProgram& found = view.Found();
  std::vector<std::string> lines;
  for (const StaleImporter& stale : StaleImporters(view)) {
    const FoundModule& module = found.modules[stale.module];
    lines.push_back("recompile " + std::string(found.Name(module)) + " (" +
                    found.ObjectPath(module) + "): " + stale.reason);
  }
  // Without a stale importer the query line is dropped too, since it would have no list to follow.
  if (lines.empty()) return;
  // The closing text is empty because the query command gets a hint line of its own below.
  HintListed(ctx, lines, "", {});
  Hint(ctx, "Every module to recompile, imports first: quarvel-query rebuild " +
                QueryArguments(options));
}

void HintShadowed(Context& ctx, const LinkOptions& options, const FoundProgram& found) {
  std::vector<std::string> lines;
  // One line for each hidden file: a module whose object hides two others gives two lines.
  for (const FoundModule& module : found.modules) {
    for (const ShadowedFile& file : found.ShadowedOf(module))
      lines.push_back(found.ObjectPath(module) + " hides " + found.ShadowedPath(module, file));
  }
  HintListed(ctx, lines, "Warning: ",
             ", all of them listed by quarvel-query shadowed " + QueryArguments(options));
}

void WriteHints(Context& ctx) {
  for (const std::string& line : ctx.channels.hints) ctx.channels.err << line << '\n';
  // Emptied once written, so that a second call does not repeat the lines.
  ctx.channels.hints.clear();
  ctx.channels.err << std::flush;
}

// AfterDiscovery calls this before it acts on its verdict, so the warnings are gathered even when
// the link then ends or stops.
void HintForeignObjects(Context& ctx, const FoundProgram& found) {
  for (std::string& line : ForeignObjectLines(found.foreign)) Hint(ctx, std::move(line));
}

}  // namespace driver
}  // namespace quarvel
