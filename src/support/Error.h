// The one error of the readers, writers and tool runs below the front ends:
// the file it concerns and what went wrong with it. A layer that must tell
// its errors apart (the object-file reader, whose refusals quarvel stops
// on at different places) numbers them in code with an enumeration of its
// own; a front end alone decides what an error does to the run.
#pragma once

#include <string>
#include <type_traits>

namespace quarvel {
inline namespace support {

struct Error {
  std::string file;     // the file the error concerns; empty when none
  std::string message;  // what went wrong, in a form that can follow "file: "
  int code = 0;         // which refusal of the layer that made it; 0 when unnumbered
  // The step ended because the run was interrupted, not for a fault of its
  // own: a front end ends the run as an interrupted one.
  bool interrupted = false;

  // The error as one line: "file: message", or the message alone.
  std::string Text() const { return file.empty() ? message : file + ": " + message; }

  // The code as the enumeration of the layer that made it.
  template <typename Code>
  Code CodeAs() const {
    static_assert(std::is_enum_v<Code>, "a layer numbers its errors with an enumeration");
    return static_cast<Code>(code);
  }
};

// The error of a step that the run's interrupt ended (file: "interrupted").
inline Error InterruptError(std::string file = {}) {
  return Error{std::move(file), "interrupted", 0, true};
}

// An error numbered by a layer's enumeration.
template <typename Code>
Error NumberedError(std::string file, Code code, std::string message) {
  static_assert(std::is_enum_v<Code>, "a layer numbers its errors with an enumeration");
  return Error{std::move(file), std::move(message), static_cast<int>(code)};
}

}  // namespace support
}  // namespace quarvel
