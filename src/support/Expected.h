// A value, or the error that kept it from being made (as LLVM's Expected):
// readers, writers, locks and tool runs answer one instead of stopping the
// run, and only a front end decides what an error does to the run.
//
// With QUARVEL_CHECKED_ERRORS (the CMake option of that name, on unless a
// build turns it off), whatever the NDEBUG setting, an error must be looked
// at: an Expected that holds an error whose error() was never read aborts
// when it is destroyed or assigned over, with the error's text, so that no
// caller drops an error unseen (testing it with operator bool alone does
// not count); an Expected is moved, never copied, and the move takes the
// duty along. Reaching the side that is not there (the value of an error,
// the error of a value) aborts too. Without the option these checks are
// the debug build's asserts.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <utility>

#include "support/Error.h"

#ifndef QUARVEL_CHECKED_ERRORS
#define QUARVEL_CHECKED_ERRORS 1
#endif

namespace quarvel {
inline namespace support {

// The end of a run that misused an Expected: what went wrong, and the text
// of the error concerned when there is one.
[[noreturn]] void AbortMisusedExpected(const char* what, const Error* error = nullptr);

inline void RequireOfExpected([[maybe_unused]] bool condition, [[maybe_unused]] const char* what) {
#if QUARVEL_CHECKED_ERRORS
  if (!condition) AbortMisusedExpected(what);
#else
  assert(condition && what);
#endif
}

// The error side of an Expected: none on success, else the error behind a
// pointer, so that the way of success costs no more than the value itself
// (readers answer one for every symbol of every file), and whether it has
// been looked at.
class ExpectedErrorSlot {
 public:
  ExpectedErrorSlot() = default;
  explicit ExpectedErrorSlot(Error error) : error_(std::make_unique<Error>(std::move(error))) {}
  ExpectedErrorSlot(const ExpectedErrorSlot&) = delete;
  ExpectedErrorSlot& operator=(const ExpectedErrorSlot&) = delete;
  ExpectedErrorSlot(ExpectedErrorSlot&& other) noexcept
      : error_(std::move(other.error_))
#if QUARVEL_CHECKED_ERRORS
        ,
        examined_(std::exchange(other.examined_, false))
#endif
  {
  }
  ExpectedErrorSlot& operator=(ExpectedErrorSlot&& other) noexcept {
    RequireExamined();
    error_ = std::move(other.error_);
#if QUARVEL_CHECKED_ERRORS
    examined_ = std::exchange(other.examined_, false);
#endif
    return *this;
  }
  ~ExpectedErrorSlot() { RequireExamined(); }

  bool Holds() const { return error_ != nullptr; }
  Error& Get() const {
    RequireOfExpected(error_ != nullptr, "the error of an Expected that holds none");
#if QUARVEL_CHECKED_ERRORS
    examined_ = true;
#endif
    return *error_;
  }

 private:
  void RequireExamined() const {
#if QUARVEL_CHECKED_ERRORS
    if (error_ && !examined_)
      AbortMisusedExpected("an error that was never examined", error_.get());
#endif
  }

  std::unique_ptr<Error> error_;
#if QUARVEL_CHECKED_ERRORS
  mutable bool examined_ = false;
#endif
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Error error) : error_(std::move(error)) {}

  explicit operator bool() const { return !error_.Holds(); }
  T& value() { return Checked(*this); }
  const T& value() const { return Checked(*this); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The error, which counts as looked at from now on.
  Error& error() { return error_.Get(); }
  const Error& error() const { return error_.Get(); }

 private:
  template <typename Self>
  static auto& Checked(Self& self) {
    RequireOfExpected(!self.error_.Holds(), "the value of an Expected that holds an error");
    return *self.value_;
  }

  std::optional<T> value_;
  ExpectedErrorSlot error_;
};

// Success without a value, or the error. With QUARVEL_CHECKED_ERRORS a
// success must be looked at too (tested with operator bool) before it is
// destroyed or assigned over, as an error must: a step whose answer is
// dropped unseen aborts whether it went well or not, so that a caller that
// forgets to look is found by any run, not only by one that fails.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)) {}
  Expected(Expected&& other) noexcept
      : error_(std::move(other.error_))
#if QUARVEL_CHECKED_ERRORS
        ,
        tested_(std::exchange(other.tested_, true))
#endif
  {
  }
  Expected& operator=(Expected&& other) noexcept {
    RequireTested();
    error_ = std::move(other.error_);
#if QUARVEL_CHECKED_ERRORS
    tested_ = std::exchange(other.tested_, true);
#endif
    return *this;
  }
  ~Expected() { RequireTested(); }

  explicit operator bool() const {
#if QUARVEL_CHECKED_ERRORS
    tested_ = true;
#endif
    return !error_.Holds();
  }
  // The error, which counts as looked at from now on.
  Error& error() { return error_.Get(); }
  const Error& error() const { return error_.Get(); }

 private:
  void RequireTested() const {
#if QUARVEL_CHECKED_ERRORS
    if (!tested_ && !error_.Holds()) AbortMisusedExpected("a success that was never looked at");
#endif
  }

  ExpectedErrorSlot error_;
#if QUARVEL_CHECKED_ERRORS
  mutable bool tested_ = false;
#endif
};

// Looks at the error of answer, when it holds one, and lets it go: for a
// caller to whom an error means no more than that there is no value.
template <typename T>
void ConsumeError(const Expected<T>& answer) {
  if (!answer) static_cast<void>(answer.error());
}

}  // namespace support
}  // namespace quarvel
