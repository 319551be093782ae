#include "platform/Interrupt.h"

namespace quarvel {
inline namespace platform {
namespace {

// Written only by the handler; every handled signal is blocked while it
// runs, so the count cannot be torn by a second interrupt.
volatile sig_atomic_t g_count = 0;
volatile sig_atomic_t g_lastSignal = 0;

extern "C" void OnInterrupt(int signal) {
  g_lastSignal = signal;
  g_count = g_count + 1;
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  // Reads and writes that a signal meets go on: output must not be lost, and
  // the driver notices the interrupt at its next check.
  action.sa_flags = SA_RESTART;
  sigset_t caught;
  sigemptyset(&caught);
  for (const int signal : kInterruptSignals) {
    struct sigaction previous = {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal, &action, nullptr) == 0) sigaddset(&caught, signal);
  }
  ::sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

void IgnoreFileSizeSignal() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

std::string InterruptSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal " + std::to_string(signal);
  }
}

int SignalForChild(int interrupt) { return interrupt == SIGQUIT ? SIGTERM : interrupt; }

bool Interrupted() { return g_count != 0; }

Expected<void> NotInterrupted() {
  if (Interrupted()) return InterruptError();
  return {};
}

int InterruptCount() { return g_count; }

int LastInterruptSignal() { return g_lastSignal; }

}  // namespace platform
}  // namespace quarvel
