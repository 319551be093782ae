#include "platform/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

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

TEST_F(OutputFileTest, AnythingButARegularFileIsRefused) {
  const fs::path target = dir / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir / "link");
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
      {dir / "link", "a symbolic link"},           {dir / "fifo", "not a regular file"},
      {dir / "lonely fifo", "not a regular file"}, {dir / "subdir", "Is a directory"},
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
  EXPECT_EQ(Read(target), "keep");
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
  const Expected<void> throughFifo = ReplaceFile(fifo.string(), "through the fifo\n");
  ASSERT_TRUE(throughFifo) << throughFifo.error().Text();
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

// A FIFO that no process reads yet is waited for, and the reader that comes
// gets the whole text, also one larger than the pipe holds (which the
// writes must wait for too).
TEST_F(OutputFileTest, ReplaceFileWaitsForTheReaderOfAFifo) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  for (int line = 0; text.size() < 256 * 1024; ++line) text += std::to_string(line) + "\n";
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = Read(fifo);
  });
  const Expected<void> written = ReplaceFile(fifo.string(), text);
  reader.join();
  ASSERT_TRUE(written) << written.error().Text();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

// Once the run is interrupted, no file is replaced and no FIFO waits for
// its reader: each answers the interrupt error, and the target stays as it
// was. In a child process, so that the interrupt stays the child's.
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
        for (const Expected<void>* step : {&closed, &replaced, &throughFifo}) {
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

}  // namespace
}  // namespace quarvel
