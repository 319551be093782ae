// The end of a run that the user interrupted (platform/Interrupt.h): the
// link's steps throw InterruptStop at their checks and Driver::Run catches
// it, as it catches a fatal stop but without the assertion box, so that the
// termination steps run and the closing line follows.
#pragma once

#include "platform/Interrupt.h"
#include "support/Error.h"

namespace quarvel {
inline namespace driver {

struct InterruptStop {};

// Throws InterruptStop once the run has been interrupted: called between the
// steps of a run, so an interrupt that arrives while no child runs ends the
// run at the next step.
inline void StopIfInterrupted() {
  if (platform::Interrupted()) throw InterruptStop{};
}

// Throws InterruptStop when error is the interrupt error of a step.
inline void StopIfInterrupt(const Error& error) {
  if (error.interrupted) throw InterruptStop{};
}

}  // namespace driver
}  // namespace quarvel
