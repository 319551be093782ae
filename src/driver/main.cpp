// Quarvel: the link step of the Modula-2 compiler.
#include <iostream>

#include "driver/Driver.h"
#include "driver/Usage.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/ProgramArgs.h"

int main(int argc, char** argv) {
  using namespace quarvel;
  // Answered before the interrupt handler is installed or the environment read, so neither can
  // affect these forms.
  if (const auto answer = GnuFormAnswer(argc, argv)) {
    std::cout << *answer;
    return 0;
  }
  platform::InstallInterruptHandler();
  platform::IgnoreFileSizeSignal();
  // With argc 0 there is no program name in argv[0], so a fixed one stands in.
  platform::Environment env = platform::ReadEnvironment(argc > 0 ? argv[0] : "quarvel");
  Context ctx(std::cout, std::cerr, platform::StandardInputIsTerminal() ? &std::cin : nullptr,
              env.programName);
  return Driver(ctx, std::move(env), ProgramArgs(argc, argv)).Run();
}
