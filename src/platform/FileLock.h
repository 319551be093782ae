// An exclusive lock on a file, held for as long as the lock lives: another
// process that asks for the same file waits until the first lets go, or
// ends (the system releases the lock of a process that dies, however it
// dies).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Release();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileLock() { Release(); }

  // Locks path, created (mode 0600) when missing. While another process
  // holds it, waits; after patience, calls waiting once, so that the
  // caller can say why the run stands still. The interrupt error (naming
  // the file) when an interrupt arrives during the wait; the error naming
  // the file when it cannot be made or locked.
  Expected<void> Acquire(const std::string& path, std::chrono::milliseconds patience,
                         const std::function<void()>& waiting);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
}  // namespace quarvel
