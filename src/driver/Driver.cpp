#include "driver/Driver.h"

#include <iostream>
#include <new>

#include "diag/Diagnostics.h"
#include "driver/CommandLine.h"
#include "driver/LinkSequence.h"
#include "model/ObjectDirectories.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

// The assertion box of a fatal stop, on the error output.
void ShowAssertion(const FatalStop& stop) {
  const std::string title = AssertionTitle(host::ProgramName(), stop.where());
  std::cerr << title << '\n' << AssertionBody(stop.message(), title.size()) << '\n' << std::flush;
}

}  // namespace

void FinishRun(Context& ctx) {
  ctx.out << "Quarvel done ";
  PrintErrStatus(ctx);
  ctx.out << '\n';
  if (ctx.StartupChan.IsOpen()) ctx.StartupChan.Close();
  if (ctx.LnkChan.IsOpen()) ctx.LnkChan.Close();
  CleanupModuleList(ctx);
}

void Driver::Body() {
  initialised_ = true;
  InitSettings(ctx_);
  ProcessArgs(ctx_);
  if (ctx_.DebugTrace) {
    ctx_.debug.DebugOn(0);
    ctx_.debug.DebugPause("MinStack", ctx_.MinStack);
  }
  StopIfInterrupted();
  BuildObjDirList(ctx_);
  Assert(AddMLName(ctx_.PgmModList, ctx_.PgmModName, NullKey), "AddMLName FAIL for PgmModName",
         "Quarvel.Body");
  ResetList(ctx_.PgmModList);
  for (MLNode* node = nullptr; ReadList(ctx_.PgmModList, node);) LinkProgram(ctx_, node->name);
}

void Driver::Terminate() {
  if (!initialised_ || terminated_) return;
  terminated_ = true;
  FinishRun(ctx_);
}

int Driver::Run() {
  bool stopped = false;
  try {
    Body();
  } catch (const FatalStop& stop) {
    ShowAssertion(stop);
    stopped = true;
  } catch (const InterruptStop&) {
    stopped = true;
  } catch (const std::bad_alloc&) {
    ProcessErrorCode(ctx_, kErrNoMemory, false);
    std::cerr << "Quarvel out of memory\n";
    stopped = true;
  }
  // An interrupt that came too late for any check still fails the run.
  if (host::Interrupted()) {
    std::cerr << "Quarvel run interrupted\n";
    stopped = true;
  }
  Terminate();
  ctx_.out.flush();
  return ExitCodeFor(ctx_, stopped);
}

}  // namespace quarvel
