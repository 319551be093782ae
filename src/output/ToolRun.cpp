#include "output/ToolRun.h"

#include <ostream>
#include <vector>

#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "platform/Process.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {
namespace {

// A tool's arguments, kept twice: as the command-line text that is echoed
// and as the words that the tool receives, built from the same pieces, so
// the echo shows exactly the words the tool gets.
struct ToolArguments {
  std::string text;
  std::vector<std::string> words;

  // Appends separator and word to the text, and word as one argument.
  void Add(std::string_view separator, std::string word) {
    text.append(separator).append(word);
    words.push_back(std::move(word));
  }

  // Adds a file name; a relative name that begins with "-" gets "./" in
  // front, so that the tool cannot take it for an option.
  void AddFile(std::string_view separator, std::string name) {
    if (!name.empty() && name.front() == '-') name.insert(0, "./");
    Add(separator, std::move(name));
  }
};

// After a failed run of tool: each output it made or changed is removed, so
// that no half-written file looks finished, and the error output says so.
void RemoveUnfinished(std::ostream& err, std::string_view tool,
                      const std::vector<platform::OutputSnapshot>& outputs) {
  for (const auto& output : outputs) {
    const Expected<bool> removed = output.RemoveIfChanged();
    if (!removed) {
      err << output.path() << ": " << tool
          << " did not finish it, and it cannot be removed: " << removed.error().message << '\n';
    } else if (*removed) {
      err << output.path() << ": removed: " << tool << " did not finish it\n";
    }
  }
}

// Runs tool with arguments. written are the files it writes, each cleared
// for it first (ClearForChild); outputs are those of them that a failed run
// must not leave behind. The error output says why a run failed, each line
// labelled with the child's process name.
Expected<void> RunTool(Context& ctx, std::string_view tool, const ToolArguments& arguments,
                       std::string_view processName, const std::vector<std::string>& outputs,
                       const std::vector<std::string>& written) {
  StopIfInterrupted();
  for (const std::string& file : written) {
    if (Expected<void> cleared = platform::ClearForChild(file); !cleared) {
      ctx.channels.err << cleared.error().Text() << '\n';
      return cleared;
    }
  }
  const std::string program = ConstructName(ctx.settings.env.toolPrefix, tool);
  std::ostream& err = ctx.channels.err;
  ctx.channels.out << program << ' ' << arguments.text << '\n';
  // The echo and all else so far must be out before the tool writes.
  ctx.channels.out.flush();
  err.flush();
  const std::vector<platform::OutputSnapshot> snapshots(outputs.begin(), outputs.end());
  const std::string label = platform::SpawnProcessName(processName) + ": ";
  const std::string path = platform::SpawnCommandPath(ctx.settings.env, program);
  const Expected<platform::ProgramEnd> end = platform::RunProgram(path, arguments.words);
  if (!end) {
    err << label << end.error().Text() << '\n';
    if (!platform::Interrupted()) {
      err << "The tool " << program
          << " was not found or cannot be run; QUARVEL_TOOLPREFIX sets the prefix put in "
             "front of \"as\" and \"ld\".\n";
    }
    return end.error();
  }
  if (end->Succeeded()) return {};
  const std::string killed = end->SignalText();
  if (!killed.empty()) err << label << path << ": " << killed << '\n';
  RemoveUnfinished(err, tool, snapshots);
  return Error{path, killed.empty() ? "exit status " + std::to_string(end->status) : killed};
}

}  // namespace

Expected<void> RunAssembler(Context& ctx, const LinkPaths& paths) {
  ToolArguments arguments;
  arguments.Add(" ", "-o");
  arguments.AddFile(" ", paths.startupObject);
  arguments.AddFile(" ", paths.startupSource);
  return RunTool(ctx, "as", arguments, "Quarvel-as", {paths.startupObject}, {paths.startupObject});
}

Expected<void> RunLinker(Context& ctx, const LinkPaths& paths) {
  ToolArguments arguments;
  arguments.Add("", "-o");
  arguments.AddFile(" ", paths.program);
  if (ctx.settings.NumLinkLibs > 0) {
    if (ctx.settings.UseLibm) {
      arguments.Add(" ", "--defsym");
      arguments.Add(" ", "__set_errno=SystemRTS$HALTX");
    } else if (ctx.settings.UseLibc) {
      arguments.Add(" ", "--defsym");
      arguments.Add(" ", "INewlib=CNewLib$_data");
    }
  }
  arguments.AddFile(" ", paths.linkScript);
  arguments.Add(" ", "-q");
  arguments.Add(" ", "-nostdlib");
  if (!ctx.settings.InclDbg) arguments.Add(" ", "-x");
  if (!paths.mapFile.empty()) {
    arguments.Add(" ", "-Map");
    arguments.AddFile(" ", paths.mapFile);
  }
  // The map file is left after a failure: it tells what the failed link did.
  std::vector<std::string> written{paths.program};
  if (!paths.mapFile.empty()) written.push_back(paths.mapFile);
  return RunTool(ctx, "ld", arguments, "Quarvel-ld", {paths.program}, written);
}

}  // namespace output
}  // namespace quarvel
