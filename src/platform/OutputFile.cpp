#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Interrupt.h"
#include "platform/Temporaries.h"

namespace quarvel {
inline namespace platform {
namespace {

// The permissions a newly created file gets (0666 less the umask).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// What failed and why, to follow "path: ".
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes the new file beside path that an OutputFile writes: a temporary
// for path (platform/Temporaries.h), opened exclusively (so it is the
// user's own), with the usual mode of a new file. The temporaries that
// killed runs left in that directory go first. Answers its descriptor, or
// -1 with errno set.
int CreateBeside(const std::string& path, std::string& newPath) {
  RemoveStaleTemporaries(DirectoryOf(path));
  newPath = TemporaryTemplate(path);
  const int fd = ::mkostemp(newPath.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fchmod(fd, NewFileMode()) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(newPath.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

Expected<void> OutputFile::Open(const std::string& path) {
  if (OutputTarget target = TargetOf(path, SpecialFiles::kRefused);
      target.way == OutputTarget::Way::kRefused) {
    Discard();
    path_ = path;
    Refuse(target.why);
    return Failure();
  }
  return OpenBeside(path);
}

Expected<void> OutputFile::OpenBeside(const std::string& path) {
  Discard();
  path_ = path;
  failed_ = false;
  interrupted_ = false;
  fault_.clear();
  fd_ = CreateBeside(path, newPath_);
  if (fd_ < 0) {
    Fail("cannot open");
    return Failure();
  }
  buffer_.reserve(kBufferSize);
  return {};
}

Error OutputFile::Failure() const {
  Error error{path_, fault_.empty() ? "not open" : fault_};
  error.interrupted = interrupted_;
  return error;
}

void OutputFile::Refuse(const std::string& why) {
  fault_ = why;
  failed_ = true;
}

void OutputFile::Fail(const char* what) {
  if (!failed_) fault_ = ErrnoText(what);
  failed_ = true;
}

void OutputFile::Flush() {
  if (!failed_ && !WriteAll(fd_, buffer_)) Fail("write failed");
  buffer_.clear();
}

void OutputFile::WriteOut(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  if (buffer_.size() + text.size() < kBufferSize) {
    buffer_.append(text);
    return;
  }
  // A text that fills the buffer goes out as it is, after what the buffer
  // holds: a whole document is not copied into it first.
  Flush();
  if (!failed_ && !WriteAll(fd_, text)) Fail("write failed");
}

void OutputFile::RemoveNewFile() {
  if (!newPath_.empty()) ::unlink(newPath_.c_str());
  newPath_.clear();
}

Expected<void> OutputFile::Close() {
  if (fd_ < 0) return Failure();
  Flush();
  if (::close(fd_) != 0) Fail("close failed");
  fd_ = -1;
  if (!failed_ && platform::Interrupted()) {
    Refuse("interrupted");
    interrupted_ = true;
  }
  if (!failed_ && ::rename(newPath_.c_str(), path_.c_str()) != 0) Fail("cannot replace it");
  if (failed_) {
    RemoveNewFile();
    return Failure();
  }
  newPath_.clear();
  return {};
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  RemoveNewFile();
}

Expected<std::string> CreateTemporary(const std::string& stem, std::string_view text) {
  std::string path;
  const int fd = CreateBeside(stem, path);
  if (fd < 0) return Error{stem, ErrnoText("cannot open")};
  std::string fault;
  if (!WriteAll(fd, text)) fault = ErrnoText("write failed");
  if (::close(fd) != 0 && fault.empty()) fault = ErrnoText("close failed");
  if (fault.empty()) return path;
  ::unlink(path.c_str());
  return Error{path, std::move(fault)};
}

Expected<void> ReplaceFile(const std::string& path, std::string_view text,
                           const WaitNotice& notice) {
  const OutputTarget target = TargetOf(path, SpecialFiles::kWrittenInPlace);
  switch (target.way) {
    case OutputTarget::Way::kRefused:
      return Error{path, target.why};
    case OutputTarget::Way::kDescriptor:
      return WriteToStream(path, target.descriptor, text, notice);
    case OutputTarget::Way::kInPlace: {
      const Expected<bool> inPlace = WriteInPlace(path, target, text, notice);
      if (!inPlace) return inPlace.error();
      if (*inPlace) return {};
      break;
    }
    case OutputTarget::Way::kBeside:
      break;
  }
  OutputFile file;
  if (Expected<void> opened = file.OpenBeside(path); !opened) return opened;
  file.Write(text);
  return file.Close();
}

}  // namespace platform
}  // namespace quarvel
