/*
 * Turns the argument line into a LinkOptions value. ProcessCLI fills a parameter array by template
 * position, and ReadOptions then checks each value and copies it over, moving the environment in
 * first because the path lookups read it from there. A line or value that cannot be taken ends in
 * Halt or Assert, so the code below such a check relies on it having passed.
 */
#include "driver/CommandLine.h"

#include "driver/Diagnostics.h"
#include "driver/FatalStop.h"
#include "driver/Hints.h"
#include "driver/Usage.h"
#include "objinfo/ObjectDirectories.h"
#include "platform/Assigns.h"
#include "platform/Environment.h"
#include "support/ArgsSupport.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace driver {
namespace {

constexpr std::string_view kAtProcessArgs = "Quarvel.ProcessArgs";

// Positions of the template's items in the parameter array.
enum Arg : std::size_t {
  // The order must follow kTemplate, since these values index the array: -stack is the fourth
  // item, so kStack is 3, and "-g=-incldbg" counts as one item, 4. An item added to one list alone
  // shifts all that follow.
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

void BeginRun(Context& ctx) { ctx.channels.out << kBanner << "\n\n"; }

std::optional<LinkOptions> ReadOptions(Context& ctx, ProgramArgs& args, platform::Environment env) {
  Expected<ParamsArray> params = AllocParamsArray(kTemplate);
  if (!params) {
    ConsumeError(params);
    Halt("AllocParamsArray FAIL", kAtProcessArgs);
  }
  ParamsArray& p = *params;
  const Expected<void> matched = ProcessCLI(kTemplate, args, p);
  if (!matched && matched.error().CodeAs<ArgsFault>() == ArgsFault::kNotOfTemplate)
    Halt(matched.error().message, kAtGetParams);
  // A given -help prints the template too, but reading goes on afterwards.
  if (!matched || p[kHelp].given) ctx.channels.out << kTemplate << '\n';
  if (!matched) {
    HintCommandLine(ctx, matched.error());
    Assert(ctx, false, "Bad command", kErrInvalidArgs, kAtProcessArgs);
  }

  LinkOptions options;
  options.env = std::move(env);
  const std::string program = p[kInfil].str.value_or("");
  Expected<ProgramPath> named = ProgramFromPath(options.env, program);
  if (!named) HintProgramPath(ctx, named.error());
  // This Assert takes no code, so no error bit is set; named is dereferenced just below.
  Assert(static_cast<bool>(named), "Bad CLI arg for Module name", kAtProcessArgs);
  options.program = std::move(named->name);
  options.programDir = std::move(named->dir);
  if (p[kIndir].given) options.inDir = DirectoryOption(options.env, p[kIndir].str.value_or(""));
  if (p[kOutdir].given) options.outDir = DirectoryOption(options.env, p[kOutdir].str.value_or(""));
  if (p[kStack].given) {
    Assert(p[kStack].num >= 0, "Negative stack size?", kAtProcessArgs);
    options.minStack = p[kStack].num;
  }
  if (p[kLibname].given) {
    std::string lib = platform::ResolveTypedPath(options.env, p[kLibname].str.value_or(""));
    // The first match wins: a path holding both names sets usesLibm alone. The library is linked
    // whichever branch is taken.
    if (ContainsNoCase(lib, "libm.a")) {
      options.usesLibm = true;
    } else if (ContainsNoCase(lib, "libc.so")) {
      options.usesLibc = true;
    }
    options.libraries.push_back(std::move(lib));
  }
  if (p[kListmap].given) options.mapFile = p[kListmap].str.value_or("");
  if (p[kInclDbg].given) options.inclDbg = true;
  if (p[kVerbose].given) options.verbose = true;
  if (p[kVerbosePlus].given) options.verbosePlus = options.verbose = true;
  if (p[kDebug].given) options.debugTrace = true;
  // Needs programDir and inDir, so it follows both.
  options.objectDirectories =
      PrefixesOf(ObjectDirectoriesOf(options.env, options.programDir, options.inDir));
  // The version is answered once every check of the line has passed.
  if (p[kVersion].given) {
    ctx.channels.out << VersionText();
    return std::nullopt;
  }
  return options;
}

}  // namespace driver
}  // namespace quarvel
