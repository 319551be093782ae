// A value, or why there is none (as LLVM's Expected): the readers answer one
// instead of stopping the run, and only the front end decides what a failure
// does to the run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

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

template <typename T, typename E = Failure>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success without a value, or the failure.
template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : error_(std::move(failure.error)) {}

  explicit operator bool() const { return !error_.has_value(); }
  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace quarvel
