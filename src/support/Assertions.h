// The fatal stop. Assert and Halt end the run with a message: they throw
// FatalStop, which carries the message and the place of the stop, and the
// driver shows the assertion box (on the error output) when it catches it,
// then runs the termination steps, so the closing line follows every stop.
//
// Every stop names its own place, "<module>.<procedure>" of the program (as
// "Quarvel.LinkProgram"): the box's title shows it, so it stays the same
// wherever the code that stops is kept.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace support {

// A stop: the message of the assertion box and the place named in its title.
struct Stop {
  std::string message;
  std::string_view where;
};

class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(Stop stop) : std::runtime_error("Assert FALSE"), stop_(std::move(stop)) {}
  const std::string& message() const { return stop_.message; }
  std::string_view where() const { return stop_.where; }

 private:
  Stop stop_;
};

// The box's title: "Assertion <program> at <place>", at most 134 characters.
std::string AssertionTitle(std::string_view programName, std::string_view where);
// The box's body: the message cut to 134 characters and padded with blanks
// while shorter than 132 and shorter than the title's length plus 15.
std::string AssertionBody(std::string_view message, std::size_t titleLength);

[[noreturn]] void Halt(Stop stop);
[[noreturn]] inline void Halt(std::string_view message, std::string_view where) {
  Halt(Stop{std::string(message), where});
}

inline void Assert(bool condition, std::string_view message, std::string_view where) {
  if (!condition) Halt(message, where);
}

}  // namespace support
}  // namespace quarvel
