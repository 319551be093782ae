// Text output files, written the way a reader can trust: a new file of the
// user's own is written beside the target and renamed over it only once it
// is whole, so a reader (the assembler, ld, make) sees the old file or the
// complete new one, never a part, and a file that another user owns or can
// edit is never written into.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/InPlaceOutput.h"
#include "platform/OutputTarget.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

// Replaces the file at path with text as one step, as OutputFile writes a
// file. What TargetOf writes in place for SpecialFiles::kWrittenInPlace (a
// device such as /dev/null, a FIFO of one's own, /dev/fd/1) is written
// in place instead and never replaced; a FIFO that no process reads, or
// whose reader stops reading, is waited for until it reads or the run is
// interrupted, and notice is told once that wait has lasted. The error
// (naming the file and the fault) when that fails, TargetOf refuses the
// name or the run has been interrupted; a regular file at path is then
// unchanged and nothing is left beside it.
Expected<void> ReplaceFile(const std::string& path, std::string_view text,
                           const WaitNotice& notice = {});

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Starts the file at path: a new file beside it (a temporary for path,
  // named as platform/Temporaries.h says, after the temporaries that killed
  // runs left there are removed) with the usual mode of a new file, to
  // replace what stands there as TargetOf says for SpecialFiles::kRefused.
  // The error (naming path) when TargetOf refuses the name (a directory, a
  // FIFO or device of the user's own) or the new file cannot be made.
  Expected<void> Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  // Text goes into the file's buffer, which is written out when full; a
  // writer may write a line piece by piece.
  void Write(std::string_view text) {
    if (fd_ >= 0 && !failed_ && buffer_.size() + text.size() < kBufferSize) {
      buffer_.append(text);
      return;
    }
    WriteOut(text);
  }
  void Line(std::string_view text) {
    Write(text);
    Write("\n");
  }

  // Flushes, closes and renames the new file over path. The error (naming
  // path) when the file was not open or any write, the flush, the close or
  // the rename failed, the interrupt error when the run has been
  // interrupted; the new file is then removed and path is as it was. The
  // channel is the invalid channel afterwards either way.
  Expected<void> Close();
  // Closes and removes the new file of a file that was not finished; path
  // stays as it was.
  void Discard();

  const std::string& path() const { return path_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Write for a text that does not fit in the buffer, or a file that is
  // not open or has failed.
  void WriteOut(std::string_view text);
  void Flush();
  void Fail(const char* what);
  void Refuse(const std::string& why);
  void RemoveNewFile();
  // The error of the file: its path and what failed.
  Error Failure() const;
  // Open without the look at what stands at path.
  Expected<void> OpenBeside(const std::string& path);
  friend Expected<void> ReplaceFile(const std::string& path, std::string_view text,
                                    const WaitNotice& notice);

  int fd_ = -1;
  bool failed_ = false;
  bool interrupted_ = false;  // failed because the run was interrupted
  std::string path_;
  std::string newPath_;  // the file beside path_ that is being written
  std::string buffer_;
  std::string fault_;  // what failed
};

// A new temporary for stem (platform/Temporaries.h), made exclusively with
// the usual mode of a new file and holding text: its path, or the error
// (naming the file and the fault), after which nothing of it is left. The
// temporaries that killed runs left in its directory go first. The caller
// removes it when done.
Expected<std::string> CreateTemporary(const std::string& stem, std::string_view text);

}  // namespace platform
}  // namespace quarvel
