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
    const LinkOptions options = ReadOptions(ctx, args, {});
    EXPECT_EQ(options.inDir, c.inDir);
    EXPECT_EQ(options.outDir, c.outDir);
    EXPECT_EQ(options.program, "Main");
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace quarvel
