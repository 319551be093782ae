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

#include "model/Context.h"
#include "driver/LinkSequence.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "output/ToolRun.h"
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
    ++ctx.NumInitAndTerm;
  else if (info->hasInit)
    ++ctx.NumInitOnly;
  else if (info->hasTerm)
    ++ctx.NumTermOnly;
  if (!AddModuleNode(ctx.ModuleList, std::move(info))) Usage("out of memory");
}

bool WriteAndRun(Context& ctx, bool run) {
  if (!OpenStartupFile(ctx, ctx.OutDir, ctx.PgmModName, ctx.StartupFileName)) {
    std::cerr << ctx.StartupChan.error() << '\n';
    return false;
  }
  IntroStartupFile(ctx, ctx.PgmModName, ctx.StartupFileName);
  CallsStartupFile(ctx, ctx.PgmModName);
  FinishStartupFile(ctx, kCompilerId);
  if (!ctx.StartupChan.Close()) return false;
  if (run && !RunAssembler(ctx)) return false;
  if (!OpenLnkFile(ctx, ctx.PgmModName, ctx.LnkFileName)) return false;
  DoLnkFile(ctx, ctx.OutDir, ctx.PgmModName);
  if (!ctx.LnkChan.Close()) return false;
  return !run || RunLinker(ctx, ctx.OutDir, ctx.PgmModName);
}

}  // namespace

int main(int argc, char** argv) {
  Context ctx;
  bool run = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--prog")
      ctx.PgmModName = value();
    else if (arg == "--module")
      AddModule(ctx, value());
    else if (arg == "--objdir")
      AddMLName(ctx.ObjDirList, value(), NullKey);
    else if (arg == "--outdir")
      ctx.OutDir = value();
    else if (arg == "--stack")
      ctx.MinStack = std::atoi(value().c_str());
    else if (arg == "--lib") {
      AddMLName(ctx.LinkLibList, value(), NullKey);
      ++ctx.NumLinkLibs;
    } else if (arg == "--map")
      ctx.MapFileName = value();
    else if (arg == "-g")
      ctx.InclDbg = true;
    else if (arg == "--verbose")
      ctx.Verbose = true;
    else if (arg == "--run")
      run = true;
    else
      Usage("unknown option " + std::string(arg));
  }
  if (ctx.PgmModName.empty()) Usage("--prog is required");
  if (ctx.ObjDirList.empty()) AddMLName(ctx.ObjDirList, "", NullKey);
  try {
    const bool ok = WriteAndRun(ctx, run);
    std::cout << ctx.StartupFileName << '\n' << ctx.LnkFileName << '\n';
    return ok ? 0 : 1;
  } catch (const FatalStop& stop) {
    std::cerr << "stopped: " << stop.message() << '\n';
    return 1;
  }
}
