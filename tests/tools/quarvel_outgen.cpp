// Writes the startup source and the link script of a program whose module
// catalogue is given on the command line, and optionally runs the assembler
// and the linker on them, as the link sequence does after discovery.
//
//   quarvel_outgen --prog NAME [options] [--module MODULE]...
//     --module NAME[:init][:term][@INDEX]
//                      one ModuleList entry, in initialisation order: its
//                      bodies and the ObjDirList position of its directory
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
#include <memory>
#include <string>
#include <string_view>

#include "driver/LinkSequence.h"
#include "model/Context.h"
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

void AddModule(Context& ctx, std::string description) {
  auto info = std::make_unique<ModuleInfo>();
  if (const auto at = description.find('@'); at != std::string::npos) {
    info->dirIndex = std::atoi(description.c_str() + at + 1);
    description.erase(at);
  } else {
    info->dirIndex = 0;
  }
  std::size_t colon = description.find(':');
  info->name = description.substr(0, colon);
  while (colon != std::string::npos) {
    const std::size_t next = description.find(':', colon + 1);
    const std::string flag = description.substr(colon + 1, next - colon - 1);
    if (flag == "init") {
      info->hasInit = true;
    } else if (flag == "term") {
      info->hasTerm = true;
    } else {
      Usage("unknown module flag " + flag);
    }
    colon = next;
  }
  if (info->hasInit && info->hasTerm)
    ++ctx.catalogue.NumInitAndTerm;
  else if (info->hasInit)
    ++ctx.catalogue.NumInitOnly;
  else if (info->hasTerm)
    ++ctx.catalogue.NumTermOnly;
  if (!AddModuleNode(ctx.catalogue.ModuleList, std::move(info))) Usage("out of memory");
}

bool WriteAndRun(Context& ctx, bool run) {
  if (!OpenStartupFile(ctx, ctx.settings.OutDir, ctx.settings.PgmModName,
                       ctx.channels.StartupFileName)) {
    ctx.channels.err << ctx.channels.StartupChan.error() << '\n';
    return false;
  }
  IntroStartupFile(ctx, ctx.settings.PgmModName, ctx.channels.StartupFileName);
  CallsStartupFile(ctx, ctx.settings.PgmModName);
  FinishStartupFile(ctx, kCompilerId);
  if (!ctx.channels.StartupChan.Close()) return false;
  if (run && !RunAssembler(ctx)) return false;
  if (!OpenLnkFile(ctx, ctx.settings.PgmModName, ctx.channels.LnkFileName)) return false;
  DoLnkFile(ctx, ctx.settings.OutDir, ctx.settings.PgmModName);
  if (!ctx.channels.LnkChan.Close()) return false;
  return !run || RunLinker(ctx, ctx.settings.OutDir, ctx.settings.PgmModName);
}

}  // namespace

int main(int argc, char** argv) {
  Context ctx(std::cout, std::cerr, nullptr, host::ReadEnvironment(argv[0]));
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
      AddModule(ctx, value());
    else if (arg == "--objdir")
      AddMLName(ctx.settings.ObjDirList, value(), NullKey);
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
  if (ctx.settings.ObjDirList.empty()) AddMLName(ctx.settings.ObjDirList, "", NullKey);
  try {
    const bool ok = WriteAndRun(ctx, run);
    std::cout << ctx.channels.StartupFileName << '\n' << ctx.channels.LnkFileName << '\n';
    return ok ? 0 : 1;
  } catch (const FatalStop& stop) {
    std::cerr << "stopped: " << stop.message() << '\n';
    return 1;
  }
}
