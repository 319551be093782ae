// For a test that asserts no more than that a call failed.
#pragma once

#include "support/Expected.h"

namespace quarvel::test {

// Whether answer holds an error; the error counts as looked at.
template <typename T>
bool Failed(const Expected<T>& answer) {
  if (answer) return false;
  static_cast<void>(answer.error());
  return true;
}

}  // namespace quarvel::test
