// Child processes on the host: a program started directly (no shell) with an
// argument vector, sharing the caller's standard input, output and error, and
// waited for.
#pragma once

#include <string>
#include <vector>

namespace quarvel::host {

struct ProcessResult {
  bool started = false;  // the program was found and began to run
  int exitCode = -1;     // its exit status; -1 when it was not started
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::string error;     // why it could not be started or waited for

  // A run that ended by itself with status 0.
  bool Succeeded() const { return started && signal == 0 && exitCode == 0; }
};

// Runs program with the given arguments (argv[1] onwards; argv[0] is the
// program) and returns when it has ended. A program name without a "/" is
// looked up on PATH. Each argument reaches the program as one literal word.
//
// Interrupts (platform/Interrupt.h): the program is not started when the run
// has already been interrupted. While it runs, the first interrupt is passed
// on to it (a Ctrl-C at the terminal reaches it anyway, a signal sent to this
// process alone does not); a further one kills it, so that a program that
// ignores the interrupt cannot hold the run. The child is always waited for
// before the call returns.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace quarvel::host
