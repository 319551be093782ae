// The fatal stop. Assert shows the assertion box (title and message, on the
// error output) and throws FatalStop; main catches it and runs the
// termination steps, so the closing line follows every stop. The stop of an
// interrupted run takes the same way.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel {

// Where a stop was asked for: the caller's file and function, filled in at
// the call site by the default argument.
struct CallSite {
  const char* file = "";
  const char* function = "";
  static constexpr CallSite Current(const char* file = __builtin_FILE(),
                                    const char* function = __builtin_FUNCTION()) {
    return CallSite{file, function};
  }
};

class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(std::string message)
      : std::runtime_error("Assert FALSE"), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The box's title: "Assertion <program> at <module>.<procedure>", with the
// module and the procedure taken from the caller's source location.
std::string AssertionTitle(const CallSite& where);
// The box's body: the message cut to 134 characters and padded with blanks
// while shorter than 132 and shorter than the title's length plus 15.
std::string AssertionBody(std::string_view message, std::size_t titleLength);

// The end of a run that the user interrupted (platform/Interrupt.h). It
// shows no assertion box; like a fatal stop it unwinds to main, where the
// termination steps run.
class InterruptStop : public std::runtime_error {
 public:
  InterruptStop() : std::runtime_error("run interrupted") {}
};

// Throws InterruptStop once the run has been interrupted. The driver calls it
// between the steps of a run, so an interrupt that arrives while no child
// runs ends the run at the next step.
void StopIfInterrupted();

[[noreturn]] void Halt(std::string_view message,
                       const CallSite& where = CallSite::Current());

inline void Assert(bool condition, std::string_view message,
                   const CallSite& where = CallSite::Current()) {
  if (!condition) Halt(message, where);
}

}  // namespace quarvel
