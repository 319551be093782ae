#include "driver/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "diag/Diagnostics.h"
#include "platform/Host.h"
#include "support/ArgsSupport.h"
#include "support/Assertions.h"
#include "support/DirUtils.h"
#include "support/TextTokens.h"

namespace quarvel {
namespace {

constexpr std::string_view kAtProcessArgs = "Quarvel.ProcessArgs";

// Positions of the template's items in the parameter array.
enum Arg : std::size_t {
  kInfil, kIndir, kOutdir, kStack, kInclDbg, kLibname, kListmap, kListfil,
  kVerbose, kVerbosePlus, kDebug, kVersion, kHelp
};

bool ContainsNoCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// A directory option keeps "", "X:" and "X/" as they are and gets "/"
// appended otherwise.
std::string DirectoryPrefix(std::string dir) {
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

}  // namespace

void InitSettings(Context& ctx) {
  ctx.StartupChan.Close();
  ctx.LnkChan.Close();
  for (MLList* list : {&ctx.ModuleList, &ctx.EnteredList, &ctx.PgmModList, &ctx.ObjDirList,
                       &ctx.LinkLibList})
    InitEmptyList(*list);
  ctx.MinStack = 0;
  ctx.NumLinkLibs = 0;
  ctx.InclDbg = ctx.Verbose = ctx.VerbosePlus = ctx.DebugTrace = false;
  ctx.UseLibm = ctx.UseLibc = false;
  for (std::string* s : {&ctx.PgmModName, &ctx.InfilDir, &ctx.InDir, &ctx.OutDir,
                         &ctx.MapFileName, &ctx.StartupFileName, &ctx.LnkFileName})
    s->clear();
  ctx.out << kBanner << "\n\n";
}

void ProcessArgs(Context& ctx) {
  std::optional<ParamsArray> params = AllocParamsArray(kTemplate);
  Assert(params.has_value(), "AllocParamsArray FAIL", kAtProcessArgs);
  ParamsArray& p = *params;
  const bool matched = ProcessCLI(kTemplate, p);
  if (!matched || p[kHelp].given) ctx.out << kTemplate << '\n';
  if (!matched) Assert(ctx, false, "Bad command", kErrInvalidArgs, kAtProcessArgs);

  FileSpec spec;
  Assert(ExplodeFileName(p[kInfil].str.value_or(""), false, spec),
         "Bad CLI arg for Module name", kAtProcessArgs);
  ctx.PgmModName = FieldText(spec.name);
  ctx.InfilDir = host::ResolveTypedPath(ConstructName(FieldText(spec.device), FieldText(spec.path)));

  if (p[kIndir].given) ctx.InDir = DirectoryPrefix(host::ResolveTypedPath(p[kIndir].str.value_or("")));
  if (p[kOutdir].given)
    ctx.OutDir = DirectoryPrefix(host::ResolveTypedPath(p[kOutdir].str.value_or("")));
  if (p[kStack].given) {
    Assert(p[kStack].num >= 0, "Negative stack size?", kAtProcessArgs);
    ctx.MinStack = p[kStack].num;
  }
  if (p[kLibname].given) {
    const std::string lib = host::ResolveTypedPath(p[kLibname].str.value_or(""));
    Assert(AddMLName(ctx.LinkLibList, lib, NullKey), "AddMLName to LinkLibList FAIL",
           kAtProcessArgs);
    if (ContainsNoCase(lib, "libm.a")) {
      ctx.UseLibm = true;
    } else if (ContainsNoCase(lib, "libc.so")) {
      ctx.UseLibc = true;
    }
    ++ctx.NumLinkLibs;
  }
  if (p[kListmap].given) ctx.MapFileName = p[kListmap].str.value_or("");
  if (p[kInclDbg].given) ctx.InclDbg = true;
  if (p[kVerbose].given) ctx.Verbose = true;
  if (p[kVerbosePlus].given) ctx.VerbosePlus = ctx.Verbose = true;
  if (p[kDebug].given) ctx.DebugTrace = true;
  Assert(!p[kVersion].given, "CLI arg NYI", kAtProcessArgs);
  DisposeParamsArray(kTemplate, params);
}

}  // namespace quarvel
