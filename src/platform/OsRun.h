// Running a program synchronously as a child process that inherits the
// console (standard input, output and error) and is waited for, and handing
// back its return code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"

namespace quarvel {

// The child's process name: processName cut so that, with the suffix "-"
// and the identifier of the running process, it stays within 130
// characters; "spawn$" and the suffix when processName is empty. The host
// has no process names; the name labels the messages about the child.
std::string SpawnProcessName(std::string_view processName);

// The path of the program to run: one pair of enclosing double quotes
// removed, and a leading "PROGDIR:" (letter case ignored) replaced by the
// absolute path of the program's own directory.
std::string SpawnCommandPath(const host::Environment& env, std::string_view program);

// Runs program with the argument words and waits for it. returnCode is the
// child's exit status (128 plus the signal number when a signal ended it),
// or -1 when it could not be run; the answer is FALSE exactly then. When
// the child cannot be run or did not end by itself and why is given, it
// receives the reason. Console output buffered by the caller must be
// flushed before the call, so that it comes before the child's.
bool Spawn(const host::Environment& env, std::string_view program,
           const std::vector<std::string>& arguments, std::string_view processName, int& returnCode,
           std::string* why = nullptr);

}  // namespace quarvel
