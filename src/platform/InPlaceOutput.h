// Writing an output into what stands at its name as it stands: a device or
// FIFO of the user's own, or a stream the run was handed, waiting for a
// reader that has not come or has stopped reading, in steps that an
// interrupt ends, and telling the wait to whoever asked.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/OutputTarget.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// Who is told that a write in place stands still: waiting is called once,
// when a FIFO has had no reader, or a FIFO or stream has taken nothing more,
// for patience on end, so that the caller can say why the run waits.
struct WaitNotice {
  std::chrono::milliseconds patience{0};
  std::function<void()> waiting;
};

// Writes all of text, going on after a short write or an interrupted one;
// false with errno set when a write fails (ENOSPC for one that writes
// nothing).
bool WriteAll(int fd, std::string_view text);

// Writes text into the special file that target found at path: true once
// written, false when something else stands there by the time it is opened
// (a symbolic link, a regular file, another file) or nothing does, also
// after a wait for a reader, which is then replaced in the usual way; the error (naming path) when
// that fails, the interrupt error when an interrupt ended the wait for a reader. notice is told
// once the wait for a reader has lasted.
Expected<bool> WriteInPlace(const std::string& path, const OutputTarget& target,
                            std::string_view text, const WaitNotice& notice);

// Writes all of text to the standard stream fd as it is: a file at its
// place (a regular file where the shell put it, written on from its
// offset), a pipe, a terminal. One that takes no more is waited for in
// steps, a pipe's atomic size at a time so that no write blocks, and an
// interrupt ends the wait; the descriptor's own flags are left alone, as
// they are shared with whoever handed it over. notice is told once the
// wait has lasted.
Expected<void> WriteToStream(const std::string& path, int fd, std::string_view text,
                             const WaitNotice& notice);

}  // namespace platform
}  // namespace quarvel
