// A context filled by hand as discovery would leave it, for the writers of
// the startup source and the link script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "driver/LinkSequence.h"
#include "output/LinkScript.h"
#include "output/StartupSource.h"
#include "support/Assertions.h"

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
};

// A context filled by hand as discovery would leave it, writing into a
// directory of its own.
class OutputTest : public ::testing::Test {
 protected:
  OutputTest() : ctx(console, trace, &answers) {}

  void AddModules(const std::vector<Module>& modules) {
    for (const auto& m : modules) {
      auto info = std::make_unique<ModuleInfo>();
      info->name = m.name;
      info->hasInit = m.init;
      info->hasTerm = m.term;
      info->dirIndex = m.dirIndex;
      if (m.init && m.term)
        ++ctx.catalogue.NumInitAndTerm;
      else if (m.init)
        ++ctx.catalogue.NumInitOnly;
      else if (m.term)
        ++ctx.catalogue.NumTermOnly;
      ASSERT_TRUE(AddModuleNode(ctx.catalogue.ModuleList, std::move(info)));
    }
  }

  void AddDirs(const std::vector<std::string>& dirs) {
    for (const auto& d : dirs) ASSERT_TRUE(AddMLName(ctx.settings.ObjDirList, d, NullKey));
  }

  // Writes the startup source as the link sequence does, with fileName as
  // the name the header shows, and answers its text.
  std::string Startup(const std::string& progName, const std::string& outDir = "") {
    const std::string path = (dir / (progName + "_start.asm")).string();
    ctx.channels.StartupChan.Open(path);
    IntroStartupFile(ctx, progName, outDir + progName + "_start.asm");
    CallsStartupFile(ctx, progName);
    FinishStartupFile(ctx, kCompilerId);
    EXPECT_TRUE(ctx.channels.StartupChan.Close());
    return Read(path);
  }

  std::string Script(const std::string& progName, const std::string& outDir = "") {
    const std::string path = (dir / (progName + ".lnk")).string();
    ctx.channels.LnkChan.Open(path);
    EXPECT_TRUE(DoLnkFile(ctx, outDir, progName));
    EXPECT_TRUE(ctx.channels.LnkChan.Close());
    return Read(path);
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
  Context ctx;
  ScratchDir scratch{"quarvel_out"};
  const fs::path& dir = scratch.path();
};

}  // namespace quarvel::test
