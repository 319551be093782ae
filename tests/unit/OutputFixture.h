// A program filled by hand as FindProgram would answer it, for the writers
// of the startup source and the link script.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "driver/FatalStop.h"
#include "driver/LinkSequence.h"
#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "support/Debugging.h"

namespace quarvel::test {

namespace fs = std::filesystem;

// The message of the fatal stop that action ends in.
template <class Action>
std::string StopMessage(Action&& action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop.message();
  }
  return "(no stop)";
}

struct Module {
  std::string name;
  bool init = false;
  bool term = false;
  int dirIndex = 0;
  // The name its object file was found by, when it is not name.
  std::string file = {};
};

// A program filled by hand as FindProgram would answer it, the options of
// its link, and the writers' files in a directory of its own.
class OutputTest : public ::testing::Test {
 protected:
  // The trace's Halt stops the run as quarvel's does.
  OutputTest() : debug(&answers, trace, "?", [](Stop stop) { Halt(std::move(stop)); }) {}

  void AddModules(const std::vector<Module>& modules) {
    for (const auto& m : modules) {
      const NameId requested = m.file.empty() ? kNoName : found.Intern(m.file);
      found.Append(FoundModule{.name = found.Intern(m.name),
                               .requested = requested,
                               .firstImport = static_cast<std::uint32_t>(found.imports.size()),
                               .directory = static_cast<std::uint16_t>(m.dirIndex),
                               .hasInit = m.init,
                               .hasTerm = m.term});
    }
  }

  // The modules given up, the directories kept.
  void ClearModules() {
    FoundProgram empty;
    empty.directories = found.directories;
    found = std::move(empty);
  }

  void AddDirs(const std::vector<std::string>& dirs) {
    found.directories.insert(found.directories.end(), dirs.begin(), dirs.end());
  }

  // The paths of a link of progName into outDir, "T:" left as it is.
  static LinkPaths PathsOf(const std::string& progName, const std::string& outDir) {
    LinkOptions options;
    options.program = progName;
    options.outDir = outDir;
    return LinkPathsOf(options, "T:");
  }

  // The console of the calls' writing: the echo with options.verbose.
  StartupConsole Console() {
    return {.echo = options.verbose ? &console : nullptr, .trace = debug};
  }

  // Writes the startup source as the link sequence does, into this test's
  // directory, with the paths of a link into outDir, and answers its text.
  std::string Startup(const std::string& progName, const std::string& outDir = "") {
    const std::string path = (dir / (progName + "_start.asm")).string();
    EXPECT_TRUE(WriteStartupFile(path, found, PathsOf(progName, outDir), options.minStack,
                                 kCompilerId, Console()));
    return Read(path);
  }

  // The same for the link script; the writer's lines on the error output
  // go to trace.
  std::string Script(const std::string& progName, const std::string& outDir = "") {
    const std::string path = (dir / (progName + ".lnk")).string();
    EXPECT_TRUE(WriteLinkScript(path, trace, found, PathsOf(progName, outDir), options.libraries));
    return Read(path);
  }

  // The names in this test's directory.
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::ostringstream console;
  std::istringstream answers;  // no answers: every trace pause continues
  std::ostringstream trace;
  Debugging debug;  // the trace: no answers, lines on trace
  LinkOptions options;
  FoundProgram found;
  ScratchDir scratch{"quarvel_out"};
  const fs::path& dir = scratch.path();
};

}  // namespace quarvel::test
