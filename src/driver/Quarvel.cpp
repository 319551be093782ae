/*
 * Carries one run from the command line to the exit code. Driver::Run calls Body, which resets the
 * context, reads the arguments, builds the object directory list and links each program in
 * PgmModList; Terminate then prints the status and cleans up. LinkProgram loads the modules first
 * and, if no error was recorded, writes the startup source, assembles it, writes the link script
 * and runs the linker. The steps pass their results through the shared Context, so their order
 * matters. Stops travel as exceptions that Run catches.
 */
#include "driver/Quarvel.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <new>

#include "diag/KeyMismatch.h"
#include "diag/QuarvelErr.h"
#include "driver/Discovery.h"
#include "driver/QuarvelUtil.h"
#include "output/QuarvelOut.h"
#include "output/ToolRun.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/ArgsSupport.h"
#include "support/Assertions.h"
#include "support/DirUtils.h"

namespace quarvel {
namespace {

// Positions of the template's items in the parameter array.
enum Arg : std::size_t {
  // ProcessArgs indexes the parameter array with these, so their order has to follow the items of
  // kTemplate; an item inserted in only one of the two shifts the options after it.
  kInfil, kIndir, kOutdir, kStack, kInclDbg, kLibname, kListmap, kListfil,
  kVerbose, kVerbosePlus, kDebug, kVersion, kHelp
};

bool ContainsNoCase(std::string_view text, std::string_view word) {
  // The casts matter because std::tolower is undefined for a negative char other than EOF, which a
  // byte above 127 can be where char is signed.
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// A directory option keeps "", "X:" and "X/" as they are and gets "/"
// appended otherwise.
std::string DirectoryPrefix(std::string dir) {
  // The emptiness test comes first because back() on an empty string is undefined. For example,
  // "obj" becomes "obj/", while "obj/" stays as it is.
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

void ReportOutputFailure(const OutputFile& file) {
  if (!file.error().empty()) std::cerr << file.error() << '\n';
}

// Closes an output file that was written completely; a failed write or
// close leaves a truncated file, which is removed so that no tool reads it.
bool CloseComplete(OutputFile& file) {
  if (file.Close()) return true;
  ReportOutputFailure(file);
  ::unlink(file.path().c_str());
  return false;
}

// "T:" is checked before anything is written, so that a refused one costs no
// assembler run; the run then ends as when the link script cannot be opened.
bool TempDirAccepted(Context& ctx) {
  std::string reason;
  if (!host::TempDir(&reason).empty()) return true;
  std::cerr << "Temporary directory refused: " << reason << '\n'
            << "Remove it, or set TMPDIR to a directory of your own.\n";
  // LinkProgram has not reached OpenLnkFile yet, so the script name for the error line is made
  // here.
  ctx.LnkFileName = ConstructName("T:", ctx.PgmModName, ".lnk");
  PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
  return false;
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
  Assert(params.has_value(), "AllocParamsArray FAIL");
  ParamsArray& p = *params;
  const bool matched = ProcessCLI(kTemplate, p);
  // A request for help and a command line that does not match both print the template, but only
  // the second stops the run here.
  if (!matched || p[kHelp].given) ctx.out << kTemplate << '\n';
  if (!matched) Assert(ctx, false, "Bad command", kErrInvalidArgs);

  FileSpec spec;
  Assert(ExplodeFileName(p[kInfil].str.value_or(""), false, spec),
         "Bad CLI arg for Module name");
  // The argument is split: the name alone identifies the program, while device and path become
  // InfilDir, the first directory that BuildObjDirList adds.
  ctx.PgmModName = FieldText(spec.name);
  ctx.InfilDir = host::ResolveTypedPath(ConstructName(FieldText(spec.device), FieldText(spec.path)));

  if (p[kIndir].given) ctx.InDir = DirectoryPrefix(host::ResolveTypedPath(p[kIndir].str.value_or("")));
  if (p[kOutdir].given)
    ctx.OutDir = DirectoryPrefix(host::ResolveTypedPath(p[kOutdir].str.value_or("")));
  if (p[kStack].given) {
    // Zero is accepted, and it is also the value InitSettings leaves when the option is absent.
    Assert(p[kStack].num >= 0, "Negative stack size?");
    ctx.MinStack = p[kStack].num;
  }
  if (p[kLibname].given) {
    const std::string lib = host::ResolveTypedPath(p[kLibname].str.value_or(""));
    Assert(AddMLName(ctx.LinkLibList, lib, NullKey), "AddMLName to LinkLibList FAIL");
    // The word may stand anywhere in the resolved path and in any case, so "/usr/lib/LIBM.A" sets
    // UseLibm. A path containing both words counts as libm only. UseLibc makes LinkProgram load
    // kCNewLib as a further root.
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
  Assert(!p[kVersion].given, "CLI arg NYI");
  DisposeParamsArray(kTemplate, params);
}

void BuildObjDirList(Context& ctx) {
  // Taken outside the lambda, so that a failed add is reported as a stop of this function and not
  // of the lambda.
  const CallSite here = CallSite::Current();
  auto add = [&](std::string_view dir) {
    Assert(AddMLName(ctx.ObjDirList, dir, NullKey), "AddMLName FAIL for ObjDirList", here);
  };
  add(ctx.InfilDir);
  if (!ctx.InDir.empty()) add(ctx.InDir);
  add(host::ResolveAssign("M2Lv3:"));
  if (!ctx.InfilDir.empty()) add("");
}

void LinkProgram(Context& ctx, std::string name) {
  ctx.out << "\n    " << name << '\n';
  // The modules and body counts belong to one program, so they start afresh before its roots are
  // loaded.
  DiscardList(ctx.ModuleList);
  ctx.NumInitOnly = ctx.NumTermOnly = ctx.NumInitAndTerm = 0;

  std::string root(kSystemRTS);
  // A root has no importer and no key expected of it, hence nullptr and NullKey.
  GetModule(ctx, nullptr, root, NullKey);
  if (ctx.UseLibc) {
    std::string cLib(kCNewLib);
    GetModule(ctx, nullptr, cLib, NullKey);
  }
  GetModule(ctx, nullptr, name, NullKey);

  // The stops of the steps below are LinkProgram's, not the lambda's.
  const CallSite here = CallSite::Current();
  // Being a lambda, it can return early from any step and still reach CleanupModuleList below. A
  // stop thrown inside skips that call, and FinishRun then does the cleanup.
  auto produce = [&] {
    // Any of the low 16 bits ends the program before output is written. An error code is used as a
    // bit number: were kErrKeyMismatch 3, the mask below would be 8.
    if ((ctx.ErrStatus & 0xFFFF) != 0) {
      if ((ctx.ErrStatus & (1u << kErrKeyMismatch)) != 0)
        PrintKeyMismatches(ctx, ctx.ModuleList.Header());
      return;
    }
    // The pop returning true means that discovery left an entry behind, which is treated as an
    // internal error.
    Assert(!PopDiscardMLNode(ctx.EnteredList), "Bug: EnteredList not empty after pass 1",
           here);
    StopIfInterrupted();
    if (ctx.DebugTrace) ctx.debug.DebugOn(0);
    if (!TempDirAccepted(ctx)) return;

    CheckStartupFits(ctx, here);
    if (!OpenStartupFile(ctx, ctx.OutDir, ctx.PgmModName, ctx.StartupFileName)) {
      ReportOutputFailure(ctx.StartupChan);
      PrintErr(ctx, kErrCantOpenOutput, ctx.StartupFileName);
      return;
    }
    IntroStartupFile(ctx, ctx.PgmModName, ctx.StartupFileName);
    CallsStartupFile(ctx, ctx.PgmModName);
    FinishStartupFile(ctx, kCompilerId);
    // The source has to be closed before the assembler runs, so that buffered text has reached the
    // file and a late write error is noticed. The link script is closed before the linker for the
    // same reason.
    if (!CloseComplete(ctx.StartupChan)) {
      PrintErr(ctx, kErrCantOpenOutput, ctx.StartupFileName);
      return;
    }
    Assert(ctx, RunAssembler(ctx), "", kErrAsFail, here);

    if (!OpenLnkFile(ctx, ctx.PgmModName, ctx.LnkFileName)) {
      ReportOutputFailure(ctx.LnkChan);
      PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
      return;
    }
    Assert(DoLnkFile(ctx, ctx.OutDir, ctx.PgmModName), "DoLnkFile returned FALSE", here);
    if (!CloseComplete(ctx.LnkChan)) {
      PrintErr(ctx, kErrUnclassified, ctx.LnkFileName);
      return;
    }
    Assert(ctx, RunLinker(ctx, ctx.OutDir, ctx.PgmModName), "", kErrLdFail, here);
  };
  produce();
  CleanupModuleList(ctx);
}

void FinishRun(Context& ctx) {
  ctx.out << "Quarvel done ";
  PrintErrStatus(ctx);
  ctx.out << '\n';
  // A file can still be open here when a stop left LinkProgram between opening and closing it.
  if (ctx.StartupChan.IsOpen()) ctx.StartupChan.Close();
  if (ctx.LnkChan.IsOpen()) ctx.LnkChan.Close();
  CleanupModuleList(ctx);
}

void Driver::Body() {
  // Set before the first step, so that Terminate still finishes a run that stops while reading its
  // arguments.
  initialised_ = true;
  InitSettings(ctx_);
  ProcessArgs(ctx_);
  if (ctx_.DebugTrace) {
    ctx_.debug.DebugOn(0);
    ctx_.debug.DebugPause("MinStack", ctx_.MinStack);
  }
  StopIfInterrupted();
  BuildObjDirList(ctx_);
  Assert(AddMLName(ctx_.PgmModList, ctx_.PgmModName, NullKey), "AddMLName FAIL for PgmModName");
  ResetList(ctx_.PgmModList);
  for (MLNode* node = nullptr; ReadList(ctx_.PgmModList, node);) LinkProgram(ctx_, node->name);
}

void Driver::Terminate() {
  if (!initialised_ || terminated_) return;
  // Set before FinishRun is called, so that a second call does nothing even if the first did not
  // complete.
  terminated_ = true;
  FinishRun(ctx_);
}

int Driver::Run() {
  bool stopped = false;
  try {
    Body();
  } catch (const FatalStop&) {
    stopped = true;
  } catch (const InterruptStop&) {
    stopped = true;
  } catch (const std::bad_alloc&) {
    // The code is recorded before Terminate, whose FinishRun reports the error status.
    ProcessErrorCode(ctx_, kErrNoMemory, false);
    std::cerr << "Quarvel out of memory\n";
    stopped = true;
  }
  // An interrupt that came too late for any check still fails the run.
  if (host::Interrupted()) {
    std::cerr << "Quarvel run interrupted\n";
    stopped = true;
  }
  // Reached after a normal end and after each stop caught above, so the closing line is written in
  // both cases. The flush follows because FinishRun still writes to out.
  Terminate();
  ctx_.out.flush();
  return ExitCodeFor(ctx_, stopped);
}

}  // namespace quarvel
