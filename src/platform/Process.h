// Child processes on the host: a program started directly (no shell) with an
// argument vector, sharing the caller's standard input, output and error, and
// waited for; the name and path under which a tool is run; and what may
// stand where a child's output goes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Environment.h"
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

// The child's process name: processName cut so that, with the suffix "-"
// and the identifier of the running process, it stays within 130
// characters; "spawn$" and the suffix when processName is empty. The host
// has no process names; the name labels the messages about the child.
std::string SpawnProcessName(std::string_view processName);

// The path of the program to run: one pair of enclosing double quotes
// removed, and a leading "PROGDIR:" (letter case ignored) replaced by the
// absolute path of the program's own directory.
std::string SpawnCommandPath(const Environment& env, std::string_view program);

// Runs program with the given arguments (argv[1] onwards; argv[0] is the
// program) and answers how it ended, once it has. A program name without a
// "/" is looked up on searchPath, the run's (Environment::searchPath), by
// FindExecutable (platform/ProgramSearch.h) before anything is started, so a
// missing program is never started. Each argument reaches the program as one
// literal word. The error, naming program, when it was not started (not
// found, not executable, the run already interrupted (an interrupt error
// then, Error::interrupted), the error file below not made) or could not
// be waited for; its code is the errno of a program that could not be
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

// Whether a child's output may be put at path: not when a directory stands
// there, or a symbolic link of this user's own that leads to one, since a
// tool writes into such a directory under a name of its own choosing (ld's
// -Map DIR writes DIR/NAME.map); nor a FIFO, a device or a socket, which a
// tool's output renamed into place would replace, unless inPlace allows
// the child to write one as it stands where IsWrittenInPlace says so
// (platform/OutputFile.h: of the user's or root's own, or a stream of the
// run's). The error names
// the path and why; nothing there, a file, or a link that the output
// replaces is fine.
Expected<void> CheckChildOutput(const std::string& path, bool inPlace = false);

}  // namespace platform
}  // namespace quarvel
