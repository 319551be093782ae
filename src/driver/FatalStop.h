// How quarvel ends a run before its last step, the one way for every
// cause: FatalStop. Assert and Halt throw it with the stop (support/
// Assertions.h), whose assertion box Driver::Run shows; an interrupt
// (driver/RunInterrupt.h) throws it without a stop, and no box is shown.
// Either way Driver::Run catches it and runs the termination steps, so the
// closing line follows.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/Assertions.h"

namespace quarvel {
inline namespace driver {

class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(Stop stop) : std::runtime_error("Assert FALSE"), stop_(std::move(stop)) {}
  // The end of a run that the user interrupted.
  static FatalStop Interrupt() { return FatalStop(); }

  // Whether the run ends at an interrupt, which has no stop and no box.
  bool interrupted() const { return !stop_.has_value(); }
  // The stop's message and place; empty for an interrupt.
  std::string message() const { return stop_ ? stop_->message : std::string(); }
  std::string_view where() const { return stop_ ? stop_->where : std::string_view(); }

 private:
  FatalStop() : std::runtime_error("interrupted") {}

  std::optional<Stop> stop_;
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
