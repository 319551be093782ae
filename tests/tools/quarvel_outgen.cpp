// Writes the startup source and the link script of a program whose module
// catalogue is given on the command line, and optionally runs the assembler
// and the linker on them, as the link sequence does after discovery.
//
//   quarvel_outgen --prog NAME [options] [--module MODULE]...
//     --module NAME[:init][:term][@INDEX]
//                      one module of the program, in initialisation order: its
//                      bodies and the position of its object directory
//                      (default 0)
//     --objdir DIR     one ObjDirList entry (repeatable, in search order)
//     --outdir DIR     OutDir (with its final "/" or ":")
//     --stack N        MinStack
//     --lib NAME       one LinkLibList entry (repeatable)
//     --map NAME       MapFileName
//     -g               InclDbg
//     --verbose        Verbose
//     --run            assemble and link as well
//   Prints the startup source's and the link script's paths, one per line,
//   after anything the writers and the tools print. Exit status 0 on
//   success, 1 when a file cannot be written or a tool fails, 2 on misuse.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "driver/LinkSequence.h"
#include "model/Context.h"
#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
#include "platform/Host.h"
#include "support/Assertions.h"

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

bool WriteAndRun(Context& ctx, const FoundProgram& found, const LinkPaths& paths, bool run) {
  if (!OpenStartupFile(ctx, paths)) {
    ctx.channels.err << ctx.channels.StartupChan.error() << '\n';
    return false;
  }
  IntroStartupFile(ctx, found, paths);
  if (const auto calls = CallsStartupFile(ctx, found, paths); !calls) {
    ctx.channels.err << calls.error().message << '\n';
    return false;
  }
  FinishStartupFile(ctx, kCompilerId);
  if (!ctx.channels.StartupChan.Close()) return false;
  if (run && !RunAssembler(ctx, paths)) return false;
  if (!OpenLnkFile(ctx, paths)) return false;
  if (const auto written = DoLnkFile(ctx, found, paths); !written) {
    ctx.channels.err << written.error().Text() << '\n';
    return false;
  }
  if (!ctx.channels.LnkChan.Close()) return false;
  return !run || RunLinker(ctx, paths);
}

}  // namespace

int main(int argc, char** argv) {
  Context ctx(std::cout, std::cerr, nullptr, platform::ReadEnvironment(argv[0]));
  FoundProgram found;
  bool run = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--prog")
      ctx.settings.PgmModName = value();
    else if (arg == "--module")
      AddModule(found, value());
    else if (arg == "--objdir")
      ctx.settings.ObjDirList.push_back(value());
    else if (arg == "--outdir")
      ctx.settings.OutDir = value();
    else if (arg == "--stack")
      ctx.settings.MinStack = std::atoi(value().c_str());
    else if (arg == "--lib") {
      AddMLName(ctx.settings.LinkLibList, value(), NullKey);
      ++ctx.settings.NumLinkLibs;
    } else if (arg == "--map")
      ctx.settings.MapFileName = value();
    else if (arg == "-g")
      ctx.settings.InclDbg = true;
    else if (arg == "--verbose")
      ctx.settings.Verbose = true;
    else if (arg == "--run")
      run = true;
    else
      Usage("unknown option " + std::string(arg));
  }
  if (ctx.settings.PgmModName.empty()) Usage("--prog is required");
  if (ctx.settings.ObjDirList.empty()) ctx.settings.ObjDirList.emplace_back();
  found.program = ctx.settings.PgmModName;
  found.directories = ctx.settings.ObjDirList;
  std::string refused;
  const std::string tempDir = platform::TempDir(ctx.settings.env, &refused);
  const LinkPaths paths = LinkPathsOf(ctx.settings, tempDir.empty() ? "T:" : tempDir);
  try {
    const bool ok = tempDir.empty() ? false : WriteAndRun(ctx, found, paths, run);
    if (tempDir.empty()) std::cerr << "Temporary directory refused: " << refused << '\n';
    std::cout << paths.startupSource << '\n' << paths.linkScript << '\n';
    return ok ? 0 : 1;
  } catch (const FatalStop& stop) {
    std::cerr << "stopped: " << stop.message() << '\n';
    return 1;
  }
}
