// Interrupts of the run by the user: SIGINT (Ctrl-C) and SIGTERM are caught
// and only counted, so that the driver can end the run in order (closing
// line, exit code) at its next check, and a running child can be stopped.
#pragma once

#include <signal.h>

#include "support/Assertions.h"

namespace quarvel {
inline namespace platform {

// Catches SIGINT and SIGTERM for the rest of the run and unblocks them. A
// signal that was ignored when the program started stays ignored (a
// background job of a shell without job control is meant to survive a
// Ctrl-C at the terminal), and its children inherit that.
void InstallInterruptHandler();

// Ignores SIGXFSZ for the rest of the run, so that a write past the file
// size limit (RLIMIT_FSIZE) fails with EFBIG and is reported as the write
// error of its file, not a silent end of the run with a truncated file.
void IgnoreFileSizeSignal();

// The signals that InstallInterruptHandler catches.
inline constexpr int kInterruptSignals[] = {SIGINT, SIGTERM};

// True once an interrupt has arrived; it stays true for the rest of the run.
bool Interrupted();

// The number of interrupts so far, and the signal of the last one (0 before
// the first).
int InterruptCount();
int LastInterruptSignal();

}  // namespace platform
}  // namespace quarvel

namespace quarvel {
inline namespace platform {

// Throws InterruptStop once the run has been interrupted. The driver calls it
// between the steps of a run, so an interrupt that arrives while no child
// runs ends the run at the next step.
inline void StopIfInterrupted() {
  if (platform::Interrupted()) throw InterruptStop();
}

}  // namespace platform
}  // namespace quarvel
