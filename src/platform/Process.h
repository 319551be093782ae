// Child processes on the host: a program started directly (no shell) with an
// argument vector, sharing the caller's standard input, output and error, and
// waited for; the name and path under which a tool is run; and the files a
// child is about to write, so that what a failed child half wrote can be
// removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"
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

// The file that exec runs for program, found as execvp finds it: a name
// with a "/" is that file; any other name is looked up in the directories of
// searchPath (separated by ":", an empty entry being the current directory),
// and the first executable regular file of that name is the answer. The
// error (naming program) when there is none: its code is EACCES when some
// directory holds the name but not as an executable regular file, ENOENT
// otherwise.
Expected<std::string> FindExecutable(std::string_view program, std::string_view searchPath);

// Runs program with the given arguments (argv[1] onwards; argv[0] is the
// program) and answers how it ended, once it has. A program name without a
// "/" is looked up on PATH (FindExecutable) before anything is started, so a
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
Expected<ProgramEnd> RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& errorFile = {});

// A file that a child is about to write, as it stands before the child
// starts, so that after a failed run a file the child made or changed can
// be told from one it left alone (as make's .DELETE_ON_ERROR removes a target
// that its failed recipe half wrote).
// Makes way for a file that a child is about to write at path: another
// user's regular file or symbolic link standing there is removed, so that
// the child makes a file of this user's own instead of writing into a file
// that someone else can change or through a link planted there. Nothing
// there, a file or link of this user's, a device or a FIFO (which the
// child writes as it stands) stays. The error names the path when the removal fails.
Expected<void> ClearForChild(const std::string& path);

// Whether a child may be handed path to write: not when a directory stands
// there, or a symbolic link of this user's own that leads to one, since a
// tool writes into such a directory under a name of its own choosing (ld's
// -Map DIR writes DIR/NAME.map), through any link planted in it. The error
// names the path and why; nothing there, a file, or a link that
// ClearForChild removes is fine.
Expected<void> CheckChildOutput(const std::string& path);

class OutputSnapshot {
 public:
  // Takes the snapshot of path now: absent, or the file's identity.
  explicit OutputSnapshot(std::string path);

  const std::string& path() const { return path_; }

  // Removes the file when it is now a regular file that was not there at the
  // snapshot or is not as it was then (another device or inode, another size
  // or modification time); anything else (a file left alone, a device, a
  // link) stays. Answers whether the file was removed, or the error of a
  // removal that failed.
  Expected<bool> RemoveIfChanged() const;

 private:
  struct Identity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool regular = false;
    bool operator==(const Identity&) const = default;
  };
  static std::optional<Identity> Take(const std::string& path);

  std::string path_;
  std::optional<Identity> before_;
};

}  // namespace platform
}  // namespace quarvel
