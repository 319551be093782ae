// The end of a run that the user interrupted (platform/Interrupt.h): the
// link's steps throw FatalStop::Interrupt() at their checks, and Driver::Run
// catches it as any fatal stop but shows no assertion box, so that the
// termination steps run and the closing line follows.
#pragma once

#include "driver/FatalStop.h"
#include "platform/Interrupt.h"
#include "support/Error.h"

namespace quarvel {
inline namespace driver {

// Throws FatalStop::Interrupt() once the run has been interrupted: called
// between the steps of a run, so an interrupt that arrives while no child
// runs ends the run at the next step.
inline void StopIfInterrupted() {
  if (platform::Interrupted()) throw FatalStop::Interrupt();
}

// Throws FatalStop::Interrupt() when error is the interrupt error of a step.
inline void StopIfInterrupt(const Error& error) {
  if (error.interrupted) throw FatalStop::Interrupt();
}

}  // namespace driver
}  // namespace quarvel
