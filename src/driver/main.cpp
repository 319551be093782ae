// Quarvel: the link step of the Modula-2 compiler.
#include <iostream>
#include <optional>

#include "driver/Driver.h"
#include "driver/HeldConsole.h"
#include "driver/Usage.h"
#include "platform/Environment.h"
#include "platform/Interrupt.h"
#include "support/ProgramArgs.h"

int main(int argc, char** argv) {
  using namespace quarvel;
  // Settled before handlers are installed or the environment is read, so a help or version word
  // depends on neither.
  if (const auto answer = GnuFormAnswer(argc, argv)) {
    std::cout << *answer;
    return 0;
  }
  platform::InstallInterruptHandler();
  platform::IgnoreFileSizeSignal();
  // With argc 0 there is no argv[0] to use, hence the fixed name.
  platform::Environment env = platform::ReadEnvironment(argc > 0 ? argv[0] : "quarvel");
  // A quiet link holds its console until it knows whether it linked.
  std::optional<HeldConsole> held;
  // held is declared before ctx and therefore destroyed after it, so the streams ctx refers to
  // outlive it.
  if (env.quiet) held.emplace(std::cout, std::cerr);
  Context ctx(held ? held->out() : std::cout, held ? held->err() : std::cerr,
              platform::StandardInputIsTerminal() ? &std::cin : nullptr, env.programName,
              &std::cerr);
  if (held) {
    ctx.channels.toolNoise = &held->toolNoise();
    ctx.channels.live = &std::cerr;
  }
  const int exitCode = Driver(ctx, std::move(env), ProgramArgs(argc, argv)).Run();
  // Release is told of success for exit code 0 alone; 5 and 20 both pass false.
  if (held) held->Release(exitCode == 0);
  return exitCode;
}
