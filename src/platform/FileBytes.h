// A regular file read into memory whole, with one open and one read, so
// that a reader of its format never goes back to the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

class FileBytes {
 public:
  // The bytes of the file at path, or the error (naming path) that says why
  // they cannot be had: it cannot be opened, is a directory or no regular
  // file (a FIFO does not make the open wait), is larger than maxSize (the
  // message is then tooLarge), or cannot be read whole.
  static Expected<FileBytes> Read(const std::string& path, std::uint64_t maxSize,
                                  std::string_view tooLarge);

  // The bytes stay where they are when the object is moved.
  std::span<const std::byte> bytes() const { return {data_.get(), size_}; }

 private:
  FileBytes(std::unique_ptr<std::byte[]> data, std::size_t size)
      : data_(std::move(data)), size_(size) {}

  std::unique_ptr<std::byte[]> data_;
  std::size_t size_ = 0;
};

}  // namespace platform
}  // namespace quarvel
