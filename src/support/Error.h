// The one error of the readers, writers and tool runs below the front ends:
// the file it concerns and what went wrong with it. A layer that must tell
// its errors apart (the object-file reader, whose refusals quarvel stops
// on at different places) numbers them with an enumeration of its own, and
// the code remembers which enumeration it is of, so that a code is read
// only as the layer that made it; the errno of a system call that failed is
// a field of its own. A front end alone decides what an error does to the
// run.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

namespace quarvel {
inline namespace support {

// Which refusal of which layer: a value of one enumeration, or none.
class ErrorCode {
 public:
  ErrorCode() = default;
  template <typename Code>
  ErrorCode(Code code) : kind_(&kKindOf<Code>), value_(static_cast<int>(code)) {
    static_assert(std::is_enum_v<Code>, "a layer numbers its errors with an enumeration");
  }

  // The code as a value of Code; none when it is not of Code or there is
  // none.
  template <typename Code>
  std::optional<Code> As() const {
    static_assert(std::is_enum_v<Code>, "a layer numbers its errors with an enumeration");
    if (kind_ != &kKindOf<Code>) return std::nullopt;
    return static_cast<Code>(value_);
  }

  explicit operator bool() const { return kind_ != nullptr; }

 private:
  // One object per enumeration, whose address names it in every file.
  template <typename Code>
  static constexpr char kKindOf = 0;

  const char* kind_ = nullptr;
  int value_ = 0;
};

struct Error {
  std::string file;     // the file the error concerns; empty when none
  std::string message;  // what went wrong, in a form that can follow "file: "
  ErrorCode code{};     // which refusal of the layer that made it; none when unnumbered
  int errnum = 0;       // the errno of the system call that failed; 0 when none
  // The step ended because the run was interrupted, not for a fault of its
  // own: a front end ends the run as an interrupted one.
  bool interrupted = false;

  // The error as one line: "file: message", or the message alone.
  std::string Text() const { return file.empty() ? message : file + ": " + message; }

  // The code as the enumeration of the layer that made it; none when the
  // error is unnumbered or numbered by another layer.
  template <typename Code>
  std::optional<Code> CodeAs() const {
    return code.As<Code>();
  }
};

// The error of a step that the run's interrupt ended (file: "interrupted").
inline Error InterruptError(std::string file = {}) {
  Error error{std::move(file), "interrupted"};
  error.interrupted = true;
  return error;
}

// An error numbered by a layer's enumeration.
template <typename Code>
Error NumberedError(std::string file, Code code, std::string message) {
  return Error{std::move(file), std::move(message), ErrorCode(code)};
}

// The error of a system call that failed with errnum: its text is message.
inline Error SystemError(std::string file, std::string message, int errnum) {
  Error error{std::move(file), std::move(message)};
  error.errnum = errnum;
  return error;
}

}  // namespace support
}  // namespace quarvel
