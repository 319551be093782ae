/*
 * Turns the link options and paths into a ToolCommand for the assembler or ld, and runs such a
 * command as a child process. The two builders start from CommandOf, append arguments through Add
 * and AddFile, then fill the file lists that RunTool acts on. RunTool clears the files in written,
 * echoes the command, takes snapshots of outputs, starts the tool and judges how it ended. That
 * order matters, since a failed run is cleaned up by comparing the outputs with the snapshots.
 */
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

// A relative file name that begins with "-" with "./" in front.
std::string NotAnOption(std::string name) {
  // Such a name is relative, so "-a.o" becomes "./-a.o" and still leads to the same file. The test
  // for an empty name comes first because front() needs a character.
  if (!name.empty() && name.front() == '-') name.insert(0, "./");
  return name;
}

// After a failed run of tool: each output it made or changed is removed, so
// that no half-written file looks finished, and the error output says so.
void RemoveUnfinished(std::ostream& err, std::string_view tool,
                      const std::vector<platform::OutputSnapshot>& outputs) {
  for (const auto& output : outputs) {
    // An error is reported with its reason, true reports the removal, and false prints nothing
    // because the file was left as it stood.
    const Expected<bool> removed = output.RemoveIfChanged();
    if (!removed) {
      err << output.path() << ": " << tool
          << " did not finish it, and it cannot be removed: " << removed.error().message << '\n';
    } else if (*removed) {
      err << output.path() << ": removed: " << tool << " did not finish it\n";
    }
  }
}

}  // namespace

void ToolCommand::Add(std::string_view separator, std::string word) {
  // The text copies word before the next statement moves it away; the other order would echo a
  // moved-from string.
  text.append(separator).append(word);
  words.push_back(std::move(word));
}

void ToolCommand::AddFile(std::string_view separator, std::string name) {
  Add(separator, NotAnOption(std::move(name)));
}

void ToolCommand::AddFile(std::string_view separator, std::string echoed, std::string name) {
  text.append(separator).append(NotAnOption(std::move(echoed)));
  words.push_back(NotAnOption(std::move(name)));
}

Expected<void> RunTool(const ToolCommand& command, std::ostream& out, std::ostream& err) {
  // An interrupt that has already arrived ends the run here, before an earlier output is cleared.
  if (Expected<void> goesOn = platform::NotInterrupted(); !goesOn) return goesOn;
  for (const std::string& file : command.written) {
    // The first file that cannot be cleared ends the run, so the tool is not started.
    if (Expected<void> cleared = platform::ClearForChild(file); !cleared) {
      err << cleared.error().Text() << '\n';
      return cleared;
    }
  }
  out << command.program << ' ' << command.text << '\n';
  // The echo and all else so far must be out before the tool writes.
  out.flush();
  err.flush();
  // Taken after the clearing, so that its effect is not counted as the tool's doing.
  const std::vector<platform::OutputSnapshot> snapshots(command.outputs.begin(),
                                                        command.outputs.end());
  const std::string label = platform::SpawnProcessName(command.processName) + ": ";
  const std::string& path = command.path;
  const Expected<platform::ProgramEnd> end = platform::RunProgram(path, command.words);
  if (!end) {
    err << label << end.error().Text() << '\n';
    // After an interrupt the hint about the prefix would mislead, so only the reason is printed.
    if (!platform::Interrupted()) {
      err << "The tool " << command.program
          << " was not found or cannot be run; QUARVEL_TOOLPREFIX sets the prefix put in "
             "front of \"as\" and \"ld\".\n";
    }
    return end.error();
  }
  if (end->Succeeded()) return {};
  const std::string killed = end->SignalText();
  if (!killed.empty()) err << label << path << ": " << killed << '\n';
  RemoveUnfinished(err, command.tool, snapshots);
  // A signal's text takes precedence over the status; a plain return of 1 gives "exit status 1".
  return Error{path, killed.empty() ? "exit status " + std::to_string(end->status) : killed};
}

namespace {

// A command of tool behind the options' tool prefix, without arguments.
ToolCommand CommandOf(const LinkOptions& options, std::string tool, std::string processName) {
  ToolCommand command;
  command.program = ConstructName(options.env.toolPrefix, tool);
  command.path = platform::SpawnCommandPath(options.env, command.program);
  command.tool = std::move(tool);
  command.processName = std::move(processName);
  return command;
}

}  // namespace

ToolCommand AssemblerCommand(const LinkOptions& options, const LinkPaths& paths) {
  ToolCommand command = CommandOf(options, "as", "Quarvel-as");
  command.Add(" ", "-o");
  command.AddFile(" ", paths.startupObject);
  command.AddFile(" ", paths.startupSource);
  command.written = {paths.startupObject};
  command.outputs = {paths.startupObject};
  return command;
}

ToolCommand LinkerCommand(const LinkOptions& options, const LinkPaths& paths) {
  ToolCommand command = CommandOf(options, "ld", "Quarvel-ld");
  // RunTool already echoes a space after the program, so an empty separator suffices; words gets
  // "-o" either way.
  command.Add("", "-o");
  command.AddFile(" ", paths.program);
  if (!options.libraries.empty()) {
    // At most one symbol is defined: libm wins when both flags are set, and without libraries
    // neither flag counts.
    if (options.usesLibm) {
      command.Add(" ", "--defsym");
      command.Add(" ", "__set_errno=SystemRTS$HALTX");
    } else if (options.usesLibc) {
      command.Add(" ", "--defsym");
      command.Add(" ", "INewlib=CNewLib$_data");
    }
  }
  command.AddFile(" ", paths.linkScriptAsNamed, paths.linkScript);
  // -q keeps the relocations in the linked program, and -nostdlib limits the library search to
  // directories named on the command line.
  command.Add(" ", "-q");
  command.Add(" ", "-nostdlib");
  if (!options.inclDbg) command.Add(" ", "-x");
  if (!paths.mapFile.empty()) {
    command.Add(" ", "-Map");
    command.AddFile(" ", paths.mapFile);
  }
  // The map file is left after a failure: it tells what the failed link did.
  command.written = {paths.program};
  if (!paths.mapFile.empty()) command.written.push_back(paths.mapFile);
  command.outputs = {paths.program};
  return command;
}

}  // namespace output
}  // namespace quarvel
