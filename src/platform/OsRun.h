// Running a program synchronously as a child process that shares the
// console, and handing back its return code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// How the child meets the console. The linker only ever runs a child that
// inherits its own input and output and is waited for.
enum class SpawnMode { Inherit };

// The child's process name: processName cut so that, with the suffix "-"
// and the identifier of the running process, it stays within 130
// characters; "spawn$" and the suffix when processName is empty. The host
// has no process names; the name labels the messages about the child.
std::string SpawnProcessName(std::string_view processName);

// The path of the program to run: one pair of enclosing double quotes
// removed, and a leading "PROGDIR:" (letter case ignored) replaced by the
// absolute path of the program's own directory.
std::string SpawnCommandPath(std::string_view program);

// Runs program with the argument words and waits for it. returnCode is the
// child's exit status (128 plus the signal number when a signal ended it),
// or -1 when it could not be run; the answer is FALSE exactly then. When
// the child cannot be run or did not end by itself and why is given, it
// receives the reason. Console output buffered by the caller must be
// flushed before the call, so that it comes before the child's.
bool Spawn(std::string_view program, const std::vector<std::string>& arguments,
           std::string_view processName, SpawnMode mode, int& returnCode,
           std::string* why = nullptr);

}  // namespace quarvel
