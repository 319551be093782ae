#include "driver/CommandLine.h"

#include "diag/Diagnostics.h"
#include "driver/Hints.h"
#include "objinfo/ObjectDirectories.h"
#include "platform/Host.h"
#include "support/ArgsSupport.h"
#include "support/Assertions.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace driver {
namespace {

constexpr std::string_view kAtProcessArgs = "Quarvel.ProcessArgs";

// Positions of the template's items in the parameter array.
enum Arg : std::size_t {
  kInfil,
  kIndir,
  kOutdir,
  kStack,
  kInclDbg,
  kLibname,
  kListmap,
  kListfil,
  kVerbose,
  kVerbosePlus,
  kDebug,
  kVersion,
  kHelp
};

}  // namespace

void InitSettings(Context& ctx) {
  ctx.channels.StartupChan.Discard();
  ctx.channels.LnkChan.Discard();
  platform::Environment env = std::move(ctx.settings.env);
  ctx.settings = Settings{};
  ctx.settings.env = std::move(env);
  ctx.channels.out << kBanner << "\n\n";
}

void ProcessArgs(Context& ctx, ProgramArgs& args) {
  std::optional<ParamsArray> params = AllocParamsArray(kTemplate);
  Assert(params.has_value(), "AllocParamsArray FAIL", kAtProcessArgs);
  ParamsArray& p = *params;
  ArgLineFault fault;
  const bool matched = ProcessCLI(kTemplate, args, p, &fault);
  if (!matched || p[kHelp].given) ctx.channels.out << kTemplate << '\n';
  if (!matched) {
    HintCommandLine(ctx, fault);
    Assert(ctx, false, "Bad command", kErrInvalidArgs, kAtProcessArgs);
  }

  Settings& settings = ctx.settings;
  const std::string program = p[kInfil].str.value_or("");
  const bool named = ProgramFromPath(settings.env, program, settings.PgmModName, settings.InfilDir);
  if (!named) HintProgramPath(ctx, program);
  Assert(named, "Bad CLI arg for Module name", kAtProcessArgs);
  if (p[kIndir].given) settings.InDir = DirectoryOption(settings.env, p[kIndir].str.value_or(""));
  if (p[kOutdir].given)
    settings.OutDir = DirectoryOption(settings.env, p[kOutdir].str.value_or(""));
  if (p[kStack].given) {
    Assert(p[kStack].num >= 0, "Negative stack size?", kAtProcessArgs);
    ctx.settings.MinStack = p[kStack].num;
  }
  if (p[kLibname].given) {
    const std::string lib =
        platform::ResolveTypedPath(ctx.settings.env, p[kLibname].str.value_or(""));
    Assert(AddMLName(ctx.settings.LinkLibList, lib, NullKey), "AddMLName to LinkLibList FAIL",
           kAtProcessArgs);
    if (ContainsNoCase(lib, "libm.a")) {
      ctx.settings.UseLibm = true;
    } else if (ContainsNoCase(lib, "libc.so")) {
      ctx.settings.UseLibc = true;
    }
    ++ctx.settings.NumLinkLibs;
  }
  if (p[kListmap].given) ctx.settings.MapFileName = p[kListmap].str.value_or("");
  if (p[kInclDbg].given) ctx.settings.InclDbg = true;
  if (p[kVerbose].given) ctx.settings.Verbose = true;
  if (p[kVerbosePlus].given) ctx.settings.VerbosePlus = ctx.settings.Verbose = true;
  if (p[kDebug].given) ctx.settings.DebugTrace = true;
  Assert(!p[kVersion].given, "CLI arg NYI", kAtProcessArgs);
}

}  // namespace driver
}  // namespace quarvel
