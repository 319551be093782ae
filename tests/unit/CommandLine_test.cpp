#include "driver/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramArgs.h"

namespace quarvel {
namespace {

// A directory option keeps the empty text, a device name ("X:") and a path
// ending in "/" as they are, and gets "/" appended otherwise, so that a file
// name can be put right after it.
TEST(ReadOptions, DirectoryOptionsEndInAColonOrASlash) {
  struct Case {
    std::vector<std::string> words;
    std::string inDir, outDir;
  };
  const std::vector<Case> cases = {
      {{"Main", "-indir", "Work:", "-outdir", "Out:"}, "Work:", "Out:"},
      {{"Main", "-indir", "Work:m2", "-outdir", "out/"}, "Work:m2/", "out/"},
      {{"Main", "-indir=lib", "-outdir=Ram:T/x"}, "lib/", "Ram:T/x/"},
      {{"Main", "-indir", "../lib/"}, "../lib/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1] + " " + c.words[2]);
    std::ostringstream out;
    Context ctx(out, out);
    ProgramArgs args(c.words);
    const LinkOptions options = ReadOptions(ctx, args, {}).value();
    EXPECT_EQ(options.inDir, c.inDir);
    EXPECT_EQ(options.outDir, c.outDir);
    EXPECT_EQ(options.program, "Main");
    EXPECT_EQ(out.str(), "");
  }
}

// The command line is read once into the options: the library, typed
// assign resolved, with what it asks ld to define, and the object
// directories in search order.
TEST(ReadOptions, LibrariesAndObjectDirectoriesAreReadWithTheOptions) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> libraries;
    bool libm, libc;
    std::vector<std::string> directories;
  };
  const std::vector<Case> cases = {
      {{"Main"}, {}, false, false, {"", "/lib/m2/"}},
      {{"prog/Main", "-libname", "M2Lv3:libm.a"},
       {"/lib/m2/libm.a"},
       true,
       false,
       {"prog/", "/lib/m2/", ""}},
      {{"Main", "-indir", "inc", "-libname", "/usr/lib/libc.so"},
       {"/usr/lib/libc.so"},
       false,
       true,
       {"", "inc/", "/lib/m2/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::ostringstream out;
    Context ctx(out, out);
    ProgramArgs args(c.words);
    platform::Environment env;
    env.m2Lib = "/lib/m2/";
    const LinkOptions options = ReadOptions(ctx, args, env).value();
    EXPECT_EQ(options.libraries, c.libraries);
    EXPECT_EQ(options.usesLibm, c.libm);
    EXPECT_EQ(options.usesLibc, c.libc);
    EXPECT_EQ(options.objectDirectories, c.directories);
  }
}

}  // namespace
}  // namespace quarvel
