// Runs a function when the scope is left, however it is left: a return, a
// fatal stop or an interrupt.
#pragma once

#include <utility>

namespace quarvel {
inline namespace support {

template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace support
}  // namespace quarvel
