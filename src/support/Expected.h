// A value, or why there is none (as LLVM's Expected): the readers answer one
// instead of stopping the run, and only the front end decides what a failure
// does to the run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/Assertions.h"

namespace quarvel {

// Why a reader refused its input: a note for the error output (empty when
// the stop's message says it all) and the stop that a run ends in over it.
struct Failure {
  std::string note;
  Stop stop;
};

// The error side of an Expected, spelled out where a failure is returned.
template <typename E>
struct Unexpected {
  E error;
};
template <typename E>
Unexpected(E) -> Unexpected<E>;

// A refusal of a reader: Unexpected{Failure{note, {message, where}}}.
inline Unexpected<Failure> Refusal(std::string note, std::string message, std::string_view where) {
  return Unexpected<Failure>{Failure{std::move(note), Stop{std::move(message), where}}};
}

// The failure is kept apart, behind a pointer, so that the way of success
// costs no more than the value itself: readers answer one for every symbol
// of every file.
template <typename T, typename E = Failure>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Unexpected<E> failure) : error_(std::make_unique<E>(std::move(failure.error))) {}
  Expected(const Expected& other)
      : value_(other.value_), error_(other.error_ ? std::make_unique<E>(*other.error_) : nullptr) {}
  Expected(Expected&&) noexcept = default;
  Expected& operator=(Expected other) noexcept {
    value_ = std::move(other.value_);
    error_ = std::move(other.error_);
    return *this;
  }

  explicit operator bool() const { return error_ == nullptr; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::optional<T> value_;
  std::unique_ptr<E> error_;
};

// Success without a value, or the failure.
template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : error_(std::make_unique<E>(std::move(failure.error))) {}
  Expected(const Expected& other)
      : error_(other.error_ ? std::make_unique<E>(*other.error_) : nullptr) {}
  Expected(Expected&&) noexcept = default;
  Expected& operator=(Expected other) noexcept {
    error_ = std::move(other.error_);
    return *this;
  }

  explicit operator bool() const { return error_ == nullptr; }
  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::unique_ptr<E> error_;
};

}  // namespace quarvel
