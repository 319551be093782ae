#include "platform/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "platform/Interrupt.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ScratchDir scratch{"quarvel_outfile"};
  const fs::path& dir = scratch.path();
};

TEST_F(OutputFileTest, ARegularFileIsReplaced) {
  const fs::path path = dir / "out.txt";
  std::ofstream(path) << "old text that is longer";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  file.Line("new");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Read(path), "new\n");
}

// A file that a tool reads back by name cannot be a FIFO or device of
// one's own, nor a directory: those are refused, not written in place.
TEST_F(OutputFileTest, ASpecialFileOfOnesOwnOrADirectoryIsRefused) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "subdir");
  // A FIFO with a reader opens, so it is the type check that refuses it.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::mkfifo((dir / "lonely fifo").c_str(), 0600), 0);

  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "fifo", "not a regular file"},
      {dir / "lonely fifo", "not a regular file"},
      {dir / "subdir", "Is a directory"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    OutputFile file;
    const Expected<void> opened = file.Open(c.path.string());
    ASSERT_FALSE(opened);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(opened.error().file, c.path.string());
    EXPECT_NE(opened.error().message.find(c.reason), std::string::npos) << opened.error().message;
  }
  ::close(reader);
}

// The descriptor of this process that is open on the file written beside
// path, or -1.
int DescriptorBeside(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    if (target.starts_with(path.string() + ".")) return std::stoi(entry.path().filename());
  }
  return -1;
}

std::size_t EntriesIn(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Until Close, the file is written beside its target; the target is
// replaced only when all of it is written, and stays as it was when the
// file fails or is given up.
TEST_F(OutputFileTest, TheTargetChangesOnlyWhenTheWholeFileIsClosed) {
  const fs::path path = dir / "out.asm";
  std::ofstream(path) << "old\n";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  file.Line("new");
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(EntriesIn(dir), 2u);
  file.Discard();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(EntriesIn(dir), 1u) << "the new file is removed";

  ASSERT_TRUE(file.Open(path.string()));
  file.Line("new");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Read(path), "new\n");
  EXPECT_EQ(EntriesIn(dir), 1u);
}

// A close that fails (here because the descriptor was closed behind the
// file's back) is a failure of the file like a failed write: the target
// stays as it was and nothing is left beside it.
TEST_F(OutputFileTest, AFailedCloseLeavesTheTargetAsItWas) {
  const fs::path path = dir / "closing.txt";
  std::ofstream(path) << "old";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  const int fd = DescriptorBeside(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::close(fd), 0);
  const Expected<void> closed = file.Close();
  ASSERT_FALSE(closed);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(closed.error().Text(), path.string() + ": close failed: Bad file descriptor");
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(EntriesIn(dir), 1u);
}

// The new file is the user's own with the usual mode, whatever the old
// one was: a read-only file is replaced, not written into.
TEST_F(OutputFileTest, TheNewFileHasTheModeOfANewFile) {
  const fs::path path = dir / "ro.txt";
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms::owner_read);
  const mode_t mask = ::umask(022);
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  file.Line("new");
  EXPECT_TRUE(file.Close());
  ::umask(mask);
  EXPECT_EQ(Read(path), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(OutputFileTest, ReplaceFileWritesTheWholeTextInOneStep) {
  const fs::path path = dir / "whole.txt";
  std::ofstream(path) << "old";
  const Expected<void> written = ReplaceFile(path.string(), "new text\n");
  ASSERT_TRUE(written) << written.error().Text();
  EXPECT_EQ(Read(path), "new text\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "nothing is left beside the file";
  const auto perms = fs::status(path).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none) << "a new file gets the usual mode";
}

TEST_F(OutputFileTest, ReplaceFileThatFailsLeavesTheOldFileAndNothingBeside) {
  const Expected<void> lost = ReplaceFile((dir / "no/such/dir/x.d").string(), "text");
  ASSERT_FALSE(lost);
  EXPECT_NE(lost.error().Text().find("no/such/dir/x.d: cannot open: "), std::string::npos)
      << lost.error().Text();

  // A directory in the place of the file: the rename fails.
  const fs::path taken = dir / "taken";
  fs::create_directory(taken);
  std::ofstream(taken / "inside") << "kept";
  const Expected<void> refused = ReplaceFile(taken.string(), "text");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().file, taken.string());
  EXPECT_NE(refused.error().message.find("cannot replace it"), std::string::npos)
      << refused.error().message;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "the file written beside it is removed";
  EXPECT_EQ(Read(taken / "inside"), "kept");
}

// Devices and FIFOs are written in place, never replaced: -o /dev/null
// stays the device, and a FIFO's reader gets the text.
TEST_F(OutputFileTest, ReplaceFileWritesASpecialFileInPlace) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A reader that is there is no wait, and nothing is told.
  bool told = false;
  const WaitNotice notice{std::chrono::milliseconds(0), [&] { told = true; }};
  const Expected<void> throughFifo = ReplaceFile(fifo.string(), "through the fifo\n", notice);
  ASSERT_TRUE(throughFifo) << throughFifo.error().Text();
  EXPECT_FALSE(told);
  char buffer[64] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 17);
  EXPECT_EQ(std::string(buffer), "through the fifo\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device of one's own where one can make it (as root), else the system's.
  fs::path null = dir / "null";
  if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) null = "/dev/null";
  const Expected<void> intoDevice = ReplaceFile(null.string(), "gone\n");
  ASSERT_TRUE(intoDevice) << intoDevice.error().Text();
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_EQ(EntriesIn(dir), null == "/dev/null" ? 1u : 2u) << "nothing is left beside";
}

// A FIFO that no process reads yet is waited for, the wait is told once,
// and the reader that comes (once it is told) gets the whole text, also
// one larger than the pipe holds (which the writes must wait for too).
TEST_F(OutputFileTest, ReplaceFileWaitsForTheReaderOfAFifoAndSaysSo) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  for (int line = 0; text.size() < 256 * 1024; ++line) text += std::to_string(line) + "\n";
  std::mutex mutex;
  std::condition_variable toldChanged;
  int told = 0;
  const WaitNotice notice{std::chrono::milliseconds(0), [&] {
                            const std::lock_guard lock(mutex);
                            ++told;
                            toldChanged.notify_all();
                          }};
  Expected<void> written = Error{};
  ConsumeError(written);
  std::thread writer([&] { written = ReplaceFile(fifo.string(), text, notice); });
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(toldChanged.wait_for(lock, std::chrono::seconds(60), [&] { return told > 0; }))
        << "the wait for a reader was not told";
  }
  const std::string got = Read(fifo);
  writer.join();
  ASSERT_TRUE(written) << written.error().Text();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

// A FIFO that is removed, or swapped for a link or a file, while the run
// waits for its reader is replaced as the name then stands: by a new file
// of the run's own, the file a link leads to left as it was, a file in its
// place (which may have taken the FIFO's inode number) never written into.
TEST_F(OutputFileTest, AFifoGoneWhileItsReaderIsWaitedForIsReplaced) {
  const fs::path fifo = dir / "fifo";
  const fs::path victim = dir / "victim";
  enum class Then { kRemoved, kLink, kFile };
  for (const Then then : {Then::kRemoved, Then::kLink, Then::kFile}) {
    SCOPED_TRACE(static_cast<int>(then));
    std::ofstream(victim) << "keep";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const WaitNotice notice{std::chrono::milliseconds(0), [&] {
                              fs::remove(fifo);
                              if (then == Then::kLink) fs::create_symlink(victim, fifo);
                              if (then == Then::kFile)
                                std::ofstream(fifo) << "a longer text put there";
                            }};
    const Expected<void> written = ReplaceFile(fifo.string(), "new text\n", notice);
    ASSERT_TRUE(written) << written.error().Text();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fifo)));
    EXPECT_EQ(Read(fifo), "new text\n");
    EXPECT_EQ(Read(victim), "keep");
    EXPECT_EQ(EntriesIn(dir), 2u) << "nothing is left beside";
    fs::remove(fifo);
  }
}

// Once the run is interrupted, no file is replaced, no FIFO waits for its
// reader and no stream is written: each answers the interrupt error, and
// the target stays as it was. In a child process, so that the interrupt
// stays the child's.
TEST_F(OutputFileTest, AfterAnInterruptNothingIsReplacedAndTheErrorSaysWhy) {
  const fs::path target = dir / "kept.txt";
  const fs::path fifo = dir / "unread fifo";
  std::ofstream(target) << "old";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        ::signal(SIGTERM, SIG_DFL);
        platform::InstallInterruptHandler();
        ::raise(SIGTERM);
        OutputFile file;
        const bool opened = static_cast<bool>(file.Open(target.string()));
        file.Write("new");
        const Expected<void> closed = file.Close();
        const Expected<void> replaced = ReplaceFile(target.string(), "new");
        const Expected<void> throughFifo = ReplaceFile(fifo.string(), "new");
        const Expected<void> toStream = ReplaceFile("/dev/fd/2", "new");
        for (const Expected<void>* step : {&closed, &replaced, &throughFifo, &toStream}) {
          if (*step || !step->error().interrupted) std::cerr << "not interrupted ";
        }
        if (!closed) std::cerr << closed.error().Text();
        std::exit(opened && Read(target) == "old" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^" + target.string() + ": interrupted$");
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntriesIn(dir), 2u);
}

// A symbolic link at the name of a replaced file is replaced itself: the
// file it points to is never written.
TEST_F(OutputFileTest, ReplaceFileReplacesALinkInsteadOfFollowingIt) {
  std::ofstream(dir / "victim") << "keep";
  fs::create_symlink(dir / "victim", dir / "rule.d");
  const Expected<void> written = ReplaceFile((dir / "rule.d").string(), "rule\n");
  ASSERT_TRUE(written) << written.error().Text();
  EXPECT_FALSE(fs::is_symlink(dir / "rule.d"));
  EXPECT_EQ(Read(dir / "rule.d"), "rule\n");
  EXPECT_EQ(Read(dir / "victim"), "keep");
}

// The uid of the second user that the tests give files to.
constexpr uid_t kOtherUser = 65534;

// What a write through one name did.
enum class Outcome {
  kReplaced,  // the name is now a new regular file of one's own with the text
  kInPlace,   // the special file (or stream) at the name got the text
  kRefused,   // an error naming the file; nothing changed
};

// One rule for every name, in the two ways an output is written: as a file
// that a tool reads back (OutputFile, where a special file of one's own is
// refused) and as one that is read once (ReplaceFile, which writes such a
// file in place). A link to anything, a hard-linked file and another
// user's FIFO or device are replaced, never written through; a descriptor
// name is written to the descriptor the run was handed.
TEST_F(OutputFileTest, EveryKindOfNameFollowsTheOneRule) {
  const bool root = ::getuid() == 0;
  // A pipe handed over as a caller hands one (not close-on-exec), and one of
  // the run's own (close-on-exec).
  int handed[2];
  int own[2];
  ASSERT_EQ(::pipe2(handed, O_NONBLOCK), 0);
  ASSERT_EQ(::pipe2(own, O_CLOEXEC | O_NONBLOCK), 0);
  const auto drain = [](int fd) {
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    return got;
  };
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<fs::path(const fs::path& at)> make;  // the file to check, or empty
    Outcome asReadBack;
    Outcome asReadOnce;
  };
  // A FIFO at path with a reader, whose descriptor is kept for the check.
  std::map<fs::path, int> readers;
  const auto fifo = [&](const fs::path& path, uid_t owner) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
    readers[path] = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    return path;
  };
  // A device of one's own where one can make it (as root), else the system's.
  const auto device = [&](const fs::path& path, uid_t owner) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) return fs::path("/dev/null");
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
    return path;
  };
  const auto victim = [&](const fs::path& name) {
    const fs::path path = dir / ("victim of " + name.filename().string());
    std::ofstream(path) << "keep";
    ::chmod(path.c_str(), 0666);
    return path;
  };
  const uid_t self = ::getuid();
  const Case cases[] = {
      {"a link to a file", false,
       [&](const fs::path& at) {
         const fs::path file = victim(at);
         fs::create_symlink(file, at);
         return file;
       },
       Outcome::kReplaced, Outcome::kReplaced},
      {"a link to a FIFO", false,
       [&](const fs::path& at) {
         const fs::path special = fifo(dir / ("fifo of " + at.filename().string()), self);
         fs::create_symlink(special, at);
         return special;
       },
       Outcome::kReplaced, Outcome::kReplaced},
      {"a link to a device", false,
       [&](const fs::path& at) {
         const fs::path special = device(dir / ("device of " + at.filename().string()), self);
         fs::create_symlink(special, at);
         return special;
       },
       Outcome::kReplaced, Outcome::kReplaced},
      {"a hard link of a file", false,
       [&](const fs::path& at) {
         const fs::path file = victim(at);
         fs::create_hard_link(file, at);
         return file;
       },
       Outcome::kReplaced, Outcome::kReplaced},
      {"a hard link of a FIFO", false,
       [&](const fs::path& at) {
         const fs::path special = fifo(dir / ("fifo of " + at.filename().string()), self);
         fs::create_hard_link(special, at);
         return special;
       },
       Outcome::kReplaced, Outcome::kReplaced},
      {"another user's FIFO", true, [&](const fs::path& at) { return fifo(at, kOtherUser); },
       Outcome::kReplaced, Outcome::kReplaced},
      {"another user's device", true, [&](const fs::path& at) { return device(at, kOtherUser); },
       Outcome::kReplaced, Outcome::kReplaced},
      {"one's own FIFO", false, [&](const fs::path& at) { return fifo(at, self); },
       Outcome::kRefused, Outcome::kInPlace},
      {"a handed descriptor", false, [&](const fs::path&) { return fs::path(); }, Outcome::kRefused,
       Outcome::kInPlace},
      {"a descriptor of the run's own", false, [&](const fs::path&) { return fs::path(); },
       Outcome::kRefused, Outcome::kRefused},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;
    for (const bool readBack : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (readBack ? ", read back" : ", read once"));
      const std::string name = std::string(c.what) + (readBack ? " 1" : " 2");
      fs::path at = dir / name;
      const fs::path checked = c.make(at);
      int reader = readers.contains(checked) ? readers[checked] : -1;
      if (std::string_view(c.what).find("descriptor") != std::string_view::npos) {
        const bool handedOne = std::string_view(c.what) == "a handed descriptor";
        at = "/dev/fd/" + std::to_string(handedOne ? handed[1] : own[1]);
        reader = handedOne ? handed[0] : own[0];
      }
      const std::string text = "text for " + name + "\n";
      Expected<void> written = [&]() -> Expected<void> {
        if (!readBack) return ReplaceFile(at.string(), text);
        OutputFile file;
        if (Expected<void> opened = file.Open(at.string()); !opened) return opened;
        file.Write(text);
        return file.Close();
      }();
      const Outcome expected = readBack ? c.asReadBack : c.asReadOnce;
      const std::string received = reader >= 0 ? drain(reader) : std::string();
      if (expected == Outcome::kRefused) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().file, at.string());
      } else {
        ASSERT_TRUE(written) << written.error().Text();
      }
      EXPECT_EQ(received, expected == Outcome::kInPlace ? text : "");
      if (expected == Outcome::kReplaced) {
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_uid, self);
        EXPECT_EQ(Read(at), text);
      }
      // The file that a link or a second name led to is as it was.
      if (checked.empty() || checked == at) continue;
      if (fs::is_regular_file(checked)) {
        EXPECT_EQ(Read(checked), "keep");
      } else {
        EXPECT_TRUE(fs::exists(checked)) << "the special file stays";
      }
    }
  }
  for (const auto& [path, fd] : readers) ::close(fd);
  for (const int fd : {handed[0], handed[1], own[0], own[1]}) ::close(fd);
}

// The system's names of the standard streams (links of root's into the
// descriptor directory) are written to the run's own stream, which is never
// replaced, also when the shell pointed it at a regular file, written on
// from where it stands.
TEST_F(OutputFileTest, TheNameOfTheStandardOutputIsWrittenToIt) {
  const fs::path captured = dir / "captured";
  std::ofstream(captured) << "before\n";
  std::fflush(nullptr);
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(captured.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, STDOUT_FILENO), STDOUT_FILENO);
  ::close(file);
  std::string expected = "before\n";
  std::vector<Expected<void>> written;
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    written.push_back(ReplaceFile(name, std::string("through ") + name + "\n"));
    expected += std::string("through ") + name + "\n";
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  for (const Expected<void>& one : written) EXPECT_TRUE(one) << one.error().Text();
  EXPECT_EQ(Read(captured), expected);
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

}  // namespace
}  // namespace quarvel
