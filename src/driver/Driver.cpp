/*
 * Carries one run from its start to its exit code. Body reads the options and links; a FatalStop
 * or a failed allocation thrown there ends in Run, which still goes on to the closing line. Hints
 * gather in the context during the run and are written last.
 */
#include "driver/Driver.h"

#include <new>
#include <ostream>

#include "driver/CommandLine.h"
#include "driver/Diagnostics.h"
#include "driver/FatalStop.h"
#include "driver/Hints.h"
#include "driver/LinkSequence.h"
#include "driver/RunInterrupt.h"
#include "platform/Interrupt.h"

namespace quarvel {
inline namespace driver {
namespace {

// The assertion box of a fatal stop, on the error output.
void ShowAssertion(Context& ctx, const FatalStop& stop) {
  const std::string title = AssertionTitle(ctx.programName, stop.where());
  ctx.channels.err << title << '\n'
                   << AssertionBody(stop.message(), title.size()) << '\n'
                   << std::flush;
}

}  // namespace

void FinishRun(Context& ctx) {
  ctx.channels.out << "Quarvel done ";
  PrintErrStatus(ctx);
  ctx.channels.out << '\n';
  ExplainErrStatus(ctx);
}

void Driver::Body() {
  // Set before BeginRun, so that Terminate prints the closing line even when BeginRun throws.
  initialised_ = true;
  BeginRun(ctx_);
  // env_ is moved from here, so Body can serve a single call.
  const std::optional<LinkOptions> asked = ReadOptions(ctx_, args_, std::move(env_));
  if (!asked) return;
  const LinkOptions& options = *asked;
  if (options.debugTrace) {
    ctx_.debug.DebugOn();
    ctx_.debug.DebugPause("MinStack", options.minStack);
  }
  StopIfInterrupted();
  HintMissingDirectories(ctx_, options);
  LinkProgram(ctx_, options);
}

void Driver::Terminate() {
  if (!initialised_ || terminated_) return;
  // Set first, so that a second call does nothing even if FinishRun throws.
  terminated_ = true;
  FinishRun(ctx_);
}

int Driver::Run() {
  bool stopped = false;
  try {
    Body();
  } catch (const FatalStop& stop) {
    if (!stop.interrupted()) ShowAssertion(ctx_, stop);
    stopped = true;
  } catch (const std::bad_alloc&) {
    RecordError(ctx_.diag, kErrNoMemory);
    ctx_.channels.err << "Quarvel out of memory\n";
    stopped = true;
  }
  // An interrupt that came too late for any check still fails the run.
  if (platform::Interrupted()) {
    ctx_.channels.err << "Quarvel run interrupted\n";
    stopped = true;
  }
  Terminate();
  // Standard output goes out before the hints, which keeps them last where both streams share a
  // terminal.
  ctx_.channels.out.flush();
  WriteHints(ctx_);
  return ExitCodeFor(ctx_, stopped);
}

}  // namespace driver
}  // namespace quarvel
