#include "output/ToolRun.h"

#include <ostream>
#include <vector>

#include "output/LinkScript.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "platform/OsRun.h"
#include "platform/Process.h"
#include "support/TextTokens.h"

namespace quarvel {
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
                      const std::vector<host::OutputSnapshot>& outputs) {
  for (const auto& output : outputs) {
    std::string error;
    if (output.RemoveIfChanged(error)) {
      err << output.path() << ": removed: " << tool << " did not finish it\n";
    } else if (!error.empty()) {
      err << output.path() << ": " << tool
          << " did not finish it, and it cannot be removed: " << error << '\n';
    }
  }
}

// Runs tool with arguments; outputs are the files it writes.
bool RunTool(Context& ctx, std::string_view tool, const ToolArguments& arguments,
             std::string_view processName, const std::vector<std::string>& outputs) {
  StopIfInterrupted();
  const std::string program = ConstructName(ctx.settings.env.toolPrefix, tool);
  std::ostream& err = ctx.channels.err;
  ctx.channels.out << program << ' ' << arguments.text << '\n';
  // The echo and all else so far must be out before the tool writes.
  ctx.channels.out.flush();
  err.flush();
  const std::vector<host::OutputSnapshot> snapshots(outputs.begin(), outputs.end());
  int returnCode = -1;
  std::string why;
  const bool started =
      Spawn(ctx.settings.env, program, arguments.words, processName, returnCode, &why);
  if (!started && host::Interrupted()) {
    err << why << '\n';
  } else if (!started) {
    err << why << "\nThe tool " << program
        << " was not found or cannot be run; QUARVEL_TOOLPREFIX sets the prefix put in "
           "front of \"as\" and \"ld\".\n";
  } else if (!why.empty()) {
    err << why << '\n';
  }
  if (started && returnCode != 0) RemoveUnfinished(err, tool, snapshots);
  return started && returnCode == 0;
}

}  // namespace

bool RunAssembler(Context& ctx) {
  const std::string base = ConstructName(ctx.settings.OutDir, ctx.settings.PgmModName, "_start");
  const std::string object = base + ".o";
  ToolArguments arguments;
  arguments.Add(" ", "-o");
  arguments.AddFile(" ", object);
  arguments.AddFile(" ", base + ".asm");
  return RunTool(ctx, "as", arguments, "Quarvel-as", {object});
}

bool RunLinker(Context& ctx, const std::string& dir, const std::string& progName) {
  const std::string program = ConstructName(dir, progName);
  ToolArguments arguments;
  arguments.Add("", "-o");
  arguments.AddFile(" ", program);
  if (ctx.settings.NumLinkLibs > 0) {
    if (ctx.settings.UseLibm) {
      arguments.Add(" ", "--defsym");
      arguments.Add(" ", "__set_errno=SystemRTS$HALTX");
    } else if (ctx.settings.UseLibc) {
      arguments.Add(" ", "--defsym");
      arguments.Add(" ", "INewlib=CNewLib$_data");
    }
  }
  std::string script = LnkFilePath(ctx.settings.env, progName);
  if (script.empty()) script = ConstructName("T:", progName, ".lnk");
  arguments.AddFile(" ", script);
  arguments.Add(" ", "-q");
  arguments.Add(" ", "-nostdlib");
  if (!ctx.settings.InclDbg) arguments.Add(" ", "-x");
  if (!ctx.settings.MapFileName.empty()) {
    arguments.Add(" ", "-Map");
    arguments.AddFile(" ", ConstructName(dir, ctx.settings.MapFileName));
  }
  // The map file is left: it tells what the failed link did.
  return RunTool(ctx, "ld", arguments, "Quarvel-ld", {program});
}

}  // namespace quarvel
