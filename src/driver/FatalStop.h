// How quarvel ends a run at a fatal stop. Assert and Halt throw FatalStop,
// which carries the stop (support/Assertions.h); Driver::Run catches it,
// shows the assertion box on the error output and runs the termination
// steps, so the closing line follows every stop.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/Assertions.h"

namespace quarvel {
inline namespace driver {

class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(Stop stop) : std::runtime_error("Assert FALSE"), stop_(std::move(stop)) {}
  const std::string& message() const { return stop_.message; }
  std::string_view where() const { return stop_.where; }

 private:
  Stop stop_;
};

[[noreturn]] inline void Halt(Stop stop) { throw FatalStop(std::move(stop)); }
[[noreturn]] inline void Halt(std::string_view message, std::string_view where) {
  Halt(Stop{std::string(message), where});
}

inline void Assert(bool condition, std::string_view message, std::string_view where) {
  if (!condition) Halt(message, where);
}

}  // namespace driver
}  // namespace quarvel
