// Child processes on the host: a program started directly (no shell) with an
// argument vector, sharing the caller's standard input, output and error, and
// waited for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// How a program that was started ended.
struct ProgramEnd {
  int status = 0;  // its exit status; 128 plus the signal number when a signal ended it
  int signal = 0;  // the signal that ended it, 0 when it exited

  bool Succeeded() const { return signal == 0 && status == 0; }
  // "killed by signal 9 (Killed)"; empty when it exited.
  std::string SignalText() const;
};

// Runs program with the given arguments (argv[1] onwards; argv[0] is the
// program) and answers how it ended, once it has. A program name without a
// "/" is looked up on searchPath, the run's (Environment::searchPath), by
// FindExecutable (platform/ProgramSearch.h) before anything is started, so a
// missing program is never started. Each argument reaches the program as one
// literal word. The error, naming program, when it was not started (not
// found, not executable, the run already interrupted (an interrupt error
// then, Error::interrupted), the error file below not made) or could not
// be waited for; its errnum is the errno of a program that could not be
// found or executed (ENOENT when there is no such program), 0 for any
// other. Console output buffered by the caller must be flushed before the
// call, so that it comes before the child's.
//
// Interrupts (platform/Interrupt.h): the program is not started when the run
// has already been interrupted. While it runs, the first interrupt is passed
// on to it, a SIGQUIT as SIGTERM (a Ctrl-C at the terminal reaches it anyway,
// a signal sent to this process alone does not); a further one kills it, so that a program that
// ignores the interrupt cannot hold the run. The child is always waited for
// before the call returns.
//
// The child starts with the caller's signal mask; the signals this process
// catches are at their default action in it, and so is SIGXFSZ, while any
// other ignored signal stays ignored. On Linux the child is killed when this
// process ends, however it ends, so that no tool runs on without it. A
// program that exists but cannot be executed is not started either.
//
// With errorFile, the child's standard error goes to that file (made with
// mode 0600, or emptied, before the program is started; never through a
// symbolic link), for a caller that shows it in its own words.
//
// The child gets each descriptor of directories (the tool directories of
// platform/ToolDir.h) as kChildDirectoryFd, the next as one more, and so
// on; no other descriptor of this process but the standard three.
Expected<ProgramEnd> RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::string_view searchPath, const std::string& errorFile = {},
                                std::span<const int> directories = {});

}  // namespace platform
}  // namespace quarvel
