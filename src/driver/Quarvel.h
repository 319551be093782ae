// The driver: settings and command line, the object directories, the link
// sequence for the program module, and the closing step of the run.
#pragma once

#include <string>

#include "driver/QuarvelDefs.h"

namespace quarvel {

void InitSettings(Context& ctx);
void ProcessArgs(Context& ctx);
void BuildObjDirList(Context& ctx);
void LinkProgram(Context& ctx, std::string name);
void FinishRun(Context& ctx);

// One run of the program, as the main module's body and its termination.
// Run answers the process's exit code; fatal stops end in it too.
class Driver {
 public:
  explicit Driver(Context& ctx) : ctx_(ctx) {}
  int Run();

 private:
  void Body();
  void Terminate();

  Context& ctx_;
  bool initialised_ = false;
  bool terminated_ = false;
};

}  // namespace quarvel
