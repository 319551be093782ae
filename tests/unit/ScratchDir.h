// A directory of the running test's own, below the test framework's
// temporary directory: empty when made, removed with everything in it at
// the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quarvel {

class ScratchDir {
 public:
  // The name is prefix, the process identifier and the test's name, so
  // tests running side by side never share one.
  explicit ScratchDir(std::string_view prefix)
      : path_(std::filesystem::path(::testing::TempDir()) /
              (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quarvel
