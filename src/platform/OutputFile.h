// A text output file: opened without following a symbolic link at its last
// component and only when it is (or becomes) a regular file, written
// through a buffer, and checked on every write and on close so that a short
// write is never taken for a complete file.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens (creating or emptying) the file at path. False with error() set
  // when it cannot be opened or is not a regular file (a FIFO, a device, a
  // directory).
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  void Write(std::string_view text);
  void Line(std::string_view text) {
    Write(text);
    Write("\n");
  }

  // Flushes and closes; false when any write, the flush or the close failed.
  // The channel is the invalid channel afterwards either way.
  bool Close();
  // Close for a file that was written completely: when any write or the
  // close failed, the truncated file is removed, so that nothing reads it as
  // if it were whole.
  bool CloseComplete();

  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  void Flush();
  void Fail(const char* what);
  void Refuse(const char* why);

  int fd_ = -1;
  bool failed_ = false;
  std::string path_;
  std::string buffer_;
  std::string error_;
};

// Replaces the file at path with text as one step: the text is written to a
// new file beside it, which is then renamed over path, so that a reader sees
// the old file or the whole new one, never a part. False with error set
// (naming the file and the fault) when that fails; path is then unchanged
// and nothing is left beside it.
bool ReplaceFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace quarvel
