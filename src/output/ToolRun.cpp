#include "output/ToolRun.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

#include "platform/FileBytes.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"
#include "platform/Process.h"
#include "platform/SpawnNames.h"
#include "platform/Temporaries.h"
#include "platform/ToolDir.h"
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

// The tool directories of a run and the words that name the outputs in
// them: one directory for each directory that the outputs go to, so that
// every rename stays on one file system.
struct ToolDirs {
  std::vector<platform::ToolDir> dirs;
  std::vector<std::string> of;          // the directory each of dirs stands in
  std::vector<int> outputDir;           // for each output, its index in dirs; -1 when in place
  std::vector<std::string> outputName;  // its name in its tool directory
  std::vector<int> fds() const {
    std::vector<int> fds;
    for (const platform::ToolDir& dir : dirs) fds.push_back(dir.fd());
    return fds;
  }
};

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The tool directories of command's outputs, and the words that the tool
// gets for them in words.
Expected<ToolDirs> MakeToolDirs(const ToolCommand& command, std::vector<std::string>& words) {
  ToolDirs made;
  for (const ToolCommand::Output& output : command.outputs) {
    if (platform::IsWrittenInPlace(output.target)) {
      made.outputDir.push_back(-1);
      made.outputName.emplace_back();
      continue;
    }
    const std::string directory = platform::DirectoryOf(output.target);
    auto at = std::find(made.of.begin(), made.of.end(), directory);
    if (at == made.of.end()) {
      Expected<platform::ToolDir> dir = platform::ToolDir::Make(output.target);
      if (!dir) return std::move(dir.error());
      made.dirs.push_back(std::move(*dir));
      made.of.push_back(directory);
      at = made.of.end() - 1;
    }
    const int index = static_cast<int>(at - made.of.begin());
    made.outputDir.push_back(index);
    made.outputName.push_back(LastComponent(output.target));
    words[output.word] = NotAnOption(
        made.dirs[static_cast<std::size_t>(index)].ChildPath(made.outputName.back(), index));
  }
  return made;
}

// Puts the outputs of command that the tool wrote in place: after a failed
// run only those kept on failure, whose errors are not told. One that the
// tool did not write leaves the file at its name as it was.
Expected<std::vector<platform::PlacedFile>> PlaceOutputs(const ToolCommand& command,
                                                         const ToolDirs& dirs, bool succeeded) {
  std::vector<platform::PlacedFile> placed;
  for (std::size_t i = 0; i < command.outputs.size(); ++i) {
    const ToolCommand::Output& output = command.outputs[i];
    const int index = dirs.outputDir[i];
    if (index < 0 || (!succeeded && !output.keptOnFailure)) continue;
    const platform::ToolDir& dir = dirs.dirs[static_cast<std::size_t>(index)];
    if (!dir.Holds(dirs.outputName[i])) continue;
    Expected<platform::PlacedFile> put = dir.Place(dirs.outputName[i], output.target, command.sync);
    if (!put) {
      if (!succeeded) continue;
      return std::move(put.error());
    }
    placed.push_back(std::move(*put));
  }
  return placed;
}

constexpr std::string_view kAssemblerHeader = ": Assembler messages:";

// text cut into its lines, each with its line feed (the last one maybe
// without).
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  return line;
}

bool IsAssemblerHeader(std::string_view line) {
  return WithoutLineEnd(line).ends_with(kAssemblerHeader);
}

// What a quiet run's tool wrote to its error file, sorted to err and noise;
// the file is removed. No file: the tool did not start, and said nothing.
void ShowToolErrors(const ToolCommand& command, std::ostream& err, std::ostream& noise) {
  const auto bytes =
      platform::FileBytes::Read(command.errorFile, std::numeric_limits<std::uint64_t>::max(), "");
  std::remove(command.errorFile.c_str());
  if (!bytes) return ConsumeError(bytes);
  const std::span<const std::byte> data = bytes->bytes();
  SortToolErrors(command, {reinterpret_cast<const char*>(data.data()), data.size()}, err, noise);
}

}  // namespace

bool IsOwnTextWarning(const ToolCommand& command, std::string_view line) {
  line = WithoutLineEnd(line);
  if (command.ownText.empty()) return false;
  if (command.tool == "as") {
    constexpr std::string_view kWarning = ": Warning: invalid register expression";
    if (!line.starts_with(command.ownText) || line.size() <= command.ownText.size() ||
        line[command.ownText.size()] != ':' || !line.ends_with(kWarning))
      return false;
    const std::string_view number = line.substr(
        command.ownText.size() + 1, line.size() - command.ownText.size() - 1 - kWarning.size());
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  if (command.tool == "ld") {
    return line.ends_with(": warning: " + command.ownText +
                          " contains output sections; did you forget -T?");
  }
  return false;
}

void SortToolErrors(const ToolCommand& command, std::string_view text, std::ostream& err,
                    std::ostream& noise) {
  const std::vector<std::string_view> lines = LinesOf(text);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    bool own = IsOwnTextWarning(command, lines[at]);
    if (!own && IsAssemblerHeader(lines[at])) {
      // The header goes with the lines under it, up to the next header.
      std::size_t end = at + 1;
      while (end < lines.size() && !IsAssemblerHeader(lines[end])) ++end;
      own = end > at + 1 &&
            std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(end),
                        [&](std::string_view l) { return IsOwnTextWarning(command, l); });
    }
    (own ? noise : err) << lines[at];
  }
}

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

void ToolCommand::AddOutput(std::string_view separator, std::string name, bool keptOnFailure) {
  outputs.push_back({words.size(), name, keptOnFailure});
  AddFile(separator, std::move(name));
}

Expected<std::vector<platform::PlacedFile>> RunTool(const ToolCommand& command, std::ostream& out,
                                                    std::ostream& err, std::ostream* noise) {
  if (Expected<void> goesOn = platform::NotInterrupted(); !goesOn) return std::move(goesOn.error());
  std::vector<std::string> words = command.words;
  Expected<ToolDirs> dirs = MakeToolDirs(command, words);
  if (!dirs) {
    err << dirs.error().Text() << '\n';
    return std::move(dirs.error());
  }
  out << command.program << ' ' << command.text << '\n';
  // The echo and all else so far must be out before the tool writes.
  out.flush();
  err.flush();
  const std::string label = platform::SpawnProcessName(command.processName) + ": ";
  const std::string& path = command.path;
  const bool quiet = noise != nullptr && !command.errorFile.empty();
  // Whatever a killed run left at the error file's name in the private
  // directory goes, a symbolic link unfollowed, so that the tool writes a
  // file of its own.
  if (quiet) std::remove(command.errorFile.c_str());
  const std::vector<int> fds = dirs->fds();
  const Expected<platform::ProgramEnd> end = platform::RunProgram(
      path, words, command.searchPath, quiet ? command.errorFile : std::string(), fds);
  if (quiet) ShowToolErrors(command, err, *noise);
  if (!end) {
    err << label << end.error().Text() << '\n';
    if (!platform::Interrupted()) {
      err << "The tool " << command.program
          << " was not found or cannot be run; QUARVEL_TOOLPREFIX sets the prefix put in "
             "front of \"as\" and \"ld\".\n";
    }
    return end.error();
  }
  if (!end->Succeeded()) {
    const std::string killed = end->SignalText();
    if (!killed.empty()) err << label << path << ": " << killed << '\n';
    ConsumeError(PlaceOutputs(command, *dirs, false));
    return Error{path, killed.empty() ? "exit status " + std::to_string(end->status) : killed};
  }
  for (const platform::PlacedFile& held : command.held) {
    if (Expected<void> still = platform::StillPlaced(held); !still) {
      Error error = std::move(still.error());
      error.message += " while " + command.tool + " ran, so its output is not put in place";
      err << error.Text() << '\n';
      return error;
    }
  }
  Expected<std::vector<platform::PlacedFile>> placed = PlaceOutputs(command, *dirs, true);
  if (!placed) err << placed.error().Text() << '\n';
  return placed;
}

namespace {

// A command of tool behind the options' tool prefix, without arguments.
ToolCommand CommandOf(const LinkOptions& options, std::string tool, std::string processName) {
  ToolCommand command;
  command.program = ConstructName(options.env.toolPrefix, tool);
  command.path = platform::SpawnCommandPath(options.env, command.program);
  command.searchPath = options.env.searchPath;
  command.tool = std::move(tool);
  command.processName = std::move(processName);
  return command;
}

}  // namespace

ToolCommand AssemblerCommand(const LinkOptions& options, const LinkPaths& paths) {
  ToolCommand command = CommandOf(options, "as", "Quarvel-as");
  command.Add(" ", "-o");
  command.AddOutput(" ", paths.startupObject);
  command.AddFile(" ", paths.startupSource);
  command.ownText = command.words.back();
  if (options.env.quiet) command.errorFile = paths.toolErrors;
  return command;
}

ToolCommand LinkerCommand(const LinkOptions& options, const LinkPaths& paths) {
  ToolCommand command = CommandOf(options, "ld", "Quarvel-ld");
  command.Add("", "-o");
  command.AddOutput(" ", paths.program);
  if (!options.libraries.empty()) {
    if (options.usesLibm) {
      command.Add(" ", "--defsym");
      command.Add(" ", "__set_errno=SystemRTS$HALTX");
    } else if (options.usesLibc) {
      command.Add(" ", "--defsym");
      command.Add(" ", "INewlib=CNewLib$_data");
    }
  }
  command.AddFile(" ", paths.linkScriptAsNamed, paths.linkScript);
  command.ownText = command.words.back();
  if (options.env.quiet) command.errorFile = paths.toolErrors;
  command.Add(" ", "-q");
  command.Add(" ", "-nostdlib");
  if (!options.inclDbg) command.Add(" ", "-x");
  if (!paths.mapFile.empty()) {
    command.Add(" ", "-Map");
    // The map file is put in place after a failure too: it tells what the
    // failed link did.
    command.AddOutput(" ", paths.mapFile, true);
  }
  return command;
}

}  // namespace output
}  // namespace quarvel
