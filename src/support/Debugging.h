// The interactive debug trace. While it is on, every DebugPause writes a
// trace line to the trace stream (the error output) and asks Cont, Halt or
// Off on the terminal; without a terminal, or at the end of input, the
// answer is Cont. The answer Halt hands the stop "Ending" at
// "Debugging.DebugPause" to the front end's handler, which ends the run.
// The trace window is the trace stream: its title, the
// program name and " Debugging", is written when the first line after
// DebugOn opens it, and a form feed starts each new page of 51 lines.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "support/Assertions.h"

namespace quarvel {
inline namespace support {

class Debugging {
 public:
  // answers: the terminal, where answers are read; none when there is no
  // terminal. trace: where trace lines and boxes go. programName: the name
  // in the titles of the window and the boxes. halt: how the front end
  // ends the run at the answer Halt; should it return, the pause ends as
  // after Cont.
  Debugging(std::istream* answers, std::ostream& trace, std::string programName,
            std::function<void(Stop)> halt);

  void DebugOn();
  void DebugOff();
  bool IsOn() const { return on_; }

  void Debug(std::string_view message, std::int32_t value);
  void DebugPause(std::string_view message, std::int32_t value);

  // Message text with control and non-ASCII characters shown as "<octal C>".
  static std::string Visible(std::string_view message);

 private:
  enum class Answer { Cont, Halt, Off };
  Answer Ask();

  bool on_ = false;
  bool windowOpen_ = false;
  int line_ = 0;
  std::istream* answers_;
  std::ostream& trace_;
  std::string programName_;
  std::function<void(Stop)> halt_;
};

// The trace at the entry and at the exit of an operation: name and " ENTER"
// (or " EXIT"), cut to 257 characters, paused on with the value 0.
void DebugEnter(Debugging& debug, std::string_view name);
void DebugExit(Debugging& debug, std::string_view name);

}  // namespace support
}  // namespace quarvel
