// A value, or the error that kept it from being made (as LLVM's Expected):
// readers, writers and tool runs answer one instead of stopping the run, and
// only a front end decides what an error does to the run. Reaching the side
// that is not there (the value of an error, the error of a value) is a fault
// of the caller, which debug and sanitizer builds stop on at once.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <utility>

#include "support/Error.h"

namespace quarvel {
inline namespace support {

// The error is kept apart, behind a pointer, so that the way of success
// costs no more than the value itself: readers answer one for every symbol
// of every file.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Error error) : error_(std::make_unique<Error>(std::move(error))) {}
  Expected(const Expected& other)
      : value_(other.value_),
        error_(other.error_ ? std::make_unique<Error>(*other.error_) : nullptr) {}
  Expected(Expected&&) noexcept = default;
  Expected& operator=(Expected other) noexcept {
    value_ = std::move(other.value_);
    error_ = std::move(other.error_);
    return *this;
  }

  explicit operator bool() const { return error_ == nullptr; }
  T& value() { return Checked(*this); }
  const T& value() const { return Checked(*this); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  Error& error() { return CheckedError(*this); }
  const Error& error() const { return CheckedError(*this); }

 private:
  template <typename Self>
  static auto& Checked(Self& self) {
    assert(self.error_ == nullptr && "the value of an Expected that holds an error");
    return *self.value_;
  }
  template <typename Self>
  static auto& CheckedError(Self& self) {
    assert(self.error_ != nullptr && "the error of an Expected that holds a value");
    return *self.error_;
  }

  std::optional<T> value_;
  std::unique_ptr<Error> error_;
};

// Success without a value, or the error.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::make_unique<Error>(std::move(error))) {}
  Expected(const Expected& other)
      : error_(other.error_ ? std::make_unique<Error>(*other.error_) : nullptr) {}
  Expected(Expected&&) noexcept = default;
  Expected& operator=(Expected other) noexcept {
    error_ = std::move(other.error_);
    return *this;
  }

  explicit operator bool() const { return error_ == nullptr; }
  Error& error() {
    assert(error_ != nullptr && "the error of an Expected that holds none");
    return *error_;
  }
  const Error& error() const {
    assert(error_ != nullptr && "the error of an Expected that holds none");
    return *error_;
  }

 private:
  std::unique_ptr<Error> error_;
};

}  // namespace support
}  // namespace quarvel
