// The driver: one run of quarvel, from the command line and the environment
// (read once into the link's options) through the link sequence for the
// program module to the closing step.
#pragma once

#include "driver/Context.h"
#include "platform/Environment.h"
#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace driver {

// The termination step: the closing line and the names of its status bits.
// (An output file that a stop left unfinished has gone with the step that
// wrote it.)
void FinishRun(Context& ctx);

// One run of the program, as the main module's body and its termination.
// Run answers the process's exit code; fatal stops end in it too.
class Driver {
 public:
  // env and args: the environment and the command line's items, which the
  // run reads once.
  Driver(Context& ctx, platform::Environment env, ProgramArgs args)
      : ctx_(ctx), env_(std::move(env)), args_(std::move(args)) {}
  int Run();

 private:
  void Body();
  void Terminate();

  Context& ctx_;
  platform::Environment env_;
  ProgramArgs args_;
  bool initialised_ = false;
  bool terminated_ = false;
};

}  // namespace driver
}  // namespace quarvel
