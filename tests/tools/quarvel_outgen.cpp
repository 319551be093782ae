// Writes the startup source and the link script of a program whose module
// catalogue is given on the command line, and optionally runs the assembler
// and the linker on them, as the link sequence does after discovery.
//
//   quarvel_outgen --prog NAME [options] [--module MODULE]...
//     --module NAME[:init][:term][@INDEX]
//                      one module of the program, in initialisation order: its
//                      bodies and the position of its object directory
//                      (default 0)
//     --objdir DIR     one object directory (repeatable, in search order)
//     --outdir DIR     the output directory (with its final "/" or ":")
//     --stack N        the -stack size
//     --lib NAME       one library (repeatable)
//     --map NAME       the map file's name
//     -g               keep the local symbols
//     --verbose        echo the modules called
//     --run            assemble and link as well
//   Prints the startup source's and the link script's paths, one per line,
//   after anything the writers and the tools print. Exit status 0 on
//   success, 1 when a file cannot be written or a tool fails, 2 on misuse.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "driver/LinkSequence.h"
#include "model/LinkOptions.h"
#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/Environment.h"
#include "platform/OutputFile.h"
#include "platform/TempDir.h"
#include "support/Debugging.h"

namespace {

using namespace quarvel;

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "quarvel_outgen: " << why << '\n';
  std::exit(2);
}

// One module of found, in initialisation order, with no imports.
void AddModule(FoundProgram& found, std::string description) {
  FoundModule module;
  if (const auto at = description.find('@'); at != std::string::npos) {
    module.directory = static_cast<std::uint16_t>(std::atoi(description.c_str() + at + 1));
    description.erase(at);
  }
  std::size_t colon = description.find(':');
  module.name = found.Intern(description.substr(0, colon));
  module.firstImport = static_cast<std::uint32_t>(found.imports.size());
  while (colon != std::string::npos) {
    const std::size_t next = description.find(':', colon + 1);
    const std::string flag = description.substr(colon + 1, next - colon - 1);
    if (flag == "init") {
      module.hasInit = true;
    } else if (flag == "term") {
      module.hasTerm = true;
    } else {
      Usage("unknown module flag " + flag);
    }
    colon = next;
  }
  found.Append(module);
}

// Whether a step went well; when not, its error is told on the error
// output unless the step has told it already.
template <typename T>
bool Done(const Expected<T>& step, bool told = false) {
  if (step) return true;
  if (!told) std::cerr << step.error().Text() << '\n';
  ConsumeError(step);
  return false;
}

bool WriteAndRun(const LinkOptions& options, const FoundProgram& found, const LinkPaths& paths,
                 bool run) {
  Debugging trace(nullptr, std::cerr, options.env.programName, {});
  const StartupConsole console{.echo = options.verbose ? &std::cout : nullptr, .trace = trace};
  if (!Done(WriteStartupFile(paths.startupSource, found, paths, options.minStack, kCompilerId,
                             console)))
    return false;
  if (run && !Done(RunTool(AssemblerCommand(options, paths), std::cout, std::cerr), true))
    return false;
  if (const auto written =
          WriteLinkScript(paths.linkScript, std::cerr, found, paths, options.libraries);
      !written) {
    return Done(written, written.error().CodeAs<LinkScriptFault>() == LinkScriptFault::kOpen);
  }
  return !run || Done(RunTool(LinkerCommand(options, paths), std::cout, std::cerr), true);
}

}  // namespace

int main(int argc, char** argv) {
  LinkOptions options;
  options.env = platform::ReadEnvironment(argv[0]);
  FoundProgram found;
  bool run = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--prog")
      options.program = value();
    else if (arg == "--module")
      AddModule(found, value());
    else if (arg == "--objdir")
      options.objectDirectories.push_back(value());
    else if (arg == "--outdir")
      options.outDir = value();
    else if (arg == "--stack")
      options.minStack = std::atoi(value().c_str());
    else if (arg == "--lib")
      options.libraries.push_back(value());
    else if (arg == "--map")
      options.mapFile = value();
    else if (arg == "-g")
      options.inclDbg = true;
    else if (arg == "--verbose")
      options.verbose = true;
    else if (arg == "--run")
      run = true;
    else
      Usage("unknown option " + std::string(arg));
  }
  if (options.program.empty()) Usage("--prog is required");
  if (options.objectDirectories.empty()) options.objectDirectories.emplace_back();
  found.program = options.program;
  found.directories = options.objectDirectories;
  const Expected<std::string> tempDir = platform::TempDir(options.env);
  const LinkPaths paths = LinkPathsOf(options, tempDir ? *tempDir : "T:");
  const bool ok = tempDir && WriteAndRun(options, found, paths, run);
  if (!tempDir) std::cerr << "Temporary directory refused: " << tempDir.error().Text() << '\n';
  std::cout << paths.startupSource << '\n' << paths.linkScript << '\n';
  return ok ? 0 : 1;
}
