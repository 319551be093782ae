// Interrupts of the run: SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal or
// the ssh session went away) and SIGQUIT (Ctrl-\) are caught and only
// counted, so that the driver can end the run in order (closing line, exit
// code, no half-written output) at its next check, and a running child can
// be stopped.
#pragma once

#include <signal.h>

#include <string>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// Catches the interrupt signals for the rest of the run and unblocks them. A
// signal that was ignored when the program started stays ignored (a
// background job of a shell without job control is meant to survive a
// Ctrl-C at the terminal, a job started by nohup a hang-up), and its
// children inherit that.
void InstallInterruptHandler();

// Ignores SIGXFSZ for the rest of the run, so that a write past the file
// size limit (RLIMIT_FSIZE) fails with EFBIG and is reported as the write
// error of its file, not a silent end of the run with a truncated file.
void IgnoreFileSizeSignal();

// The signals that InstallInterruptHandler catches.
inline constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The name of an interrupt signal ("SIGINT", "SIGHUP", ...); "signal N" for
// any other.
std::string InterruptSignalName(int signal);

// The signal that passes an interrupt on to a child: the interrupt's own,
// but SIGTERM for SIGQUIT, whose default action would have the tool dump
// core.
int SignalForChild(int interrupt);

// True once an interrupt has arrived; it stays true for the rest of the run.
bool Interrupted();

// The interrupt error (InterruptError) once the run has been interrupted,
// for a step that must not begin then; success before.
Expected<void> NotInterrupted();

// The number of interrupts so far, and the signal of the last one (0 before
// the first).
int InterruptCount();
int LastInterruptSignal();

}  // namespace platform
}  // namespace quarvel
