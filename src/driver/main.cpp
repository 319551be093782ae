// Quarvel: the link step of the Modula-2 compiler.
#include "driver/Driver.h"
#include "platform/Host.h"
#include "platform/Interrupt.h"
#include "support/ProgramArgs.h"

int main(int argc, char** argv) {
  quarvel::host::InstallInterruptHandler();
  quarvel::host::SetArgv0(argc > 0 ? argv[0] : "quarvel");
  quarvel::SetProgramArgs(argc, argv);
  quarvel::Context ctx;
  return quarvel::Driver(ctx).Run();
}
