// The one scratch directory of the unit tests: a directory of the running
// test's own, below the test framework's temporary directory, empty when
// made and removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quarvel {

class ScratchDir {
 public:
  // The name is prefix, the test's name and a part that mkdtemp makes
  // unique, so that tests running side by side, and two directories of one
  // test, never share one.
  explicit ScratchDir(std::string_view prefix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "_" + (test != nullptr ? test->name() : "setup");
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's name
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / name).string() + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path with a "/" at its end, as a directory prefix.
  std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace quarvel
