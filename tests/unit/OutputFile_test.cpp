#include "platform/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScratchDir.h"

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
  ASSERT_TRUE(file.Open(path.string())) << file.error();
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
      {dir / "link", "symbolic links"},
      {dir / "fifo", "not a regular file"},
      {dir / "lonely fifo", "not a regular file"},
      {dir / "subdir", "Is a directory"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    OutputFile file;
    EXPECT_FALSE(file.Open(c.path.string()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.error().starts_with(c.path.string() + ": ")) << file.error();
    EXPECT_NE(file.error().find(c.reason), std::string::npos) << file.error();
  }
  ::close(reader);
  EXPECT_EQ(Read(target), "keep");
}

// The descriptor of this process that is open on path, or -1.
int DescriptorOf(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) == path) return std::stoi(entry.path().filename());
  }
  return -1;
}

// A close that fails (here because the descriptor was closed behind the
// file's back) is a failure of the file like a failed write: the file is
// not taken for complete, and CloseComplete removes it.
TEST_F(OutputFileTest, AFailedCloseIsAFailureAndTheIncompleteFileIsRemoved) {
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "CloseComplete" : "Close");
    const fs::path path = dir / "closing.txt";
    OutputFile file;
    ASSERT_TRUE(file.Open(path.string())) << file.error();
    const int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_FALSE(complete ? file.CloseComplete() : file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.error(), path.string() + ": close failed: Bad file descriptor");
    EXPECT_EQ(fs::exists(path), !complete);
  }
}

TEST_F(OutputFileTest, CloseCompleteKeepsAFileWrittenWhole) {
  const fs::path path = dir / "whole.txt";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  file.Line("all of it");
  EXPECT_TRUE(file.CloseComplete());
  EXPECT_EQ(Read(path), "all of it\n");
}

TEST_F(OutputFileTest, ReplaceFileWritesTheWholeTextInOneStep) {
  const fs::path path = dir / "whole.txt";
  std::ofstream(path) << "old";
  std::string error;
  ASSERT_TRUE(ReplaceFile(path.string(), "new text\n", error)) << error;
  EXPECT_EQ(Read(path), "new text\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "nothing is left beside the file";
  const auto perms = fs::status(path).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none) << "a new file gets the usual mode";
}

TEST_F(OutputFileTest, ReplaceFileThatFailsLeavesTheOldFileAndNothingBeside) {
  std::string error;
  EXPECT_FALSE(ReplaceFile((dir / "no/such/dir/x.d").string(), "text", error));
  EXPECT_NE(error.find("no/such/dir/x.d"), std::string::npos) << error;

  // A directory in the place of the file: the rename fails.
  const fs::path taken = dir / "taken";
  fs::create_directory(taken);
  std::ofstream(taken / "inside") << "kept";
  error.clear();
  EXPECT_FALSE(ReplaceFile(taken.string(), "text", error));
  EXPECT_NE(error.find("cannot replace it"), std::string::npos) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "the file written beside it is removed";
  EXPECT_EQ(Read(taken / "inside"), "kept");
}

}  // namespace
}  // namespace quarvel
