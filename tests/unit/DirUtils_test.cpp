#include "support/DirUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

struct Split {
  std::string spec;
  bool wild;
  bool ok;
  std::string device, path, name, ext;
};

std::string Run(char c, std::size_t n) { return std::string(n, c); }

Split Bad(std::string spec, bool wild) { return {std::move(spec), wild, false, "", "", "", ""}; }

const std::string kComp32 = Run('c', 32) + "/";

std::vector<Split> Cases() {
  return {
      // The worked splits.
      {"Work:Dev/Main.mod", false, true, "Work:", "Dev/", "Main", ".mod"},
      {"Main", false, true, "", "", "Main", ""},
      {"a.b.c", false, true, "", "", "a.b", ".c"},
      {"Main.", false, true, "", "", "Main.", ""},
      {".info", false, true, "", "", "", ".info"},
      {"/Main", false, true, "", "/", "Main", ""},
      {"RAM:", false, true, "RAM:", "", "", ""},
      {"Dev/", false, true, "", "Dev/", "", ""},
      Bad("a:b:c", false),
      Bad("Ma+in", false),
      Bad("#?.mod", false),
      Bad("", false),
      // More shapes.
      {"Work:Dev/Sub/Main.mod", false, true, "Work:", "Dev/Sub/", "Main", ".mod"},
      {"RAM:/x", false, true, "RAM:", "/", "x", ""},
      {"//Main", false, true, "", "//", "Main", ""},
      {"RAM Disk:My Prog", false, true, "RAM Disk:", "", "My Prog", ""},
      {"work:dev/main.mod", false, true, "work:", "dev/", "main", ".mod"},
      {"$&@!_^-.x", false, true, "", "", "$&@!_^-", ".x"},
      {std::string("Main\0junk", 9), false, true, "", "", "Main", ""},
      Bad("a/b:c", false),
      Bad("Main:x:", false),
      Bad("a,b", false),
      Bad("a*b", false),
      Bad("Ma\"in", false),
      Bad("Caf\xe9", false),
      Bad("Main\t", false),
      // Blanks: inside a name only.
      {"My Prog", false, true, "", "", "My Prog", ""},
      Bad(" Main", false),
      Bad("Main ", false),
      Bad("Dev /Main", false),
      Bad(" Dev/Main", false),
      Bad("Main. mod", false),
      Bad("Main.mo d", false),
      // Limits.
      {Run('d', 32) + ":x", false, true, Run('d', 32) + ":", "", "x", ""},
      Bad(Run('d', 33) + ":x", false),
      {Run('n', 32), false, true, "", "", Run('n', 32), ""},
      Bad(Run('n', 33), false),
      {Run('n', 32) + ".mod", false, true, "", "", Run('n', 32), ".mod"},
      {Run('p', 32) + "/x", false, true, "", Run('p', 32) + "/", "x", ""},
      Bad(Run('p', 33) + "/x", false),
      {"a." + Run('e', 32), false, true, "", "", "a", "." + Run('e', 32)},
      Bad("a." + Run('e', 33), false),
      {kComp32 + kComp32 + kComp32 + kComp32, false, true, "",
       kComp32 + kComp32 + kComp32 + kComp32, "", ""},
      {kComp32 + kComp32 + kComp32 + Run('c', 31) + "/M", false, true, "",
       kComp32 + kComp32 + kComp32 + Run('c', 31) + "/", "M", ""},
      Bad(kComp32 + kComp32 + kComp32 + Run('c', 31) + "/q/", false),
      // Only the first 134 characters count: the "+" signs lie beyond them.
      {kComp32 + kComp32 + kComp32 + kComp32 + "MM" + Run('+', 16), false, true, "",
       kComp32 + kComp32 + kComp32 + kComp32, "MM", ""},
      Bad("Main" + Run(' ', 146), false),
      // Wildcards.
      {"#?.mod", true, true, "", "", "#?", ".mod"},
      {"Dev/#?.mod", true, true, "", "Dev/", "#?", ".mod"},
      {"(a|b)", true, true, "", "", "(a|b)", ""},
      Bad("#?/x", true),
      Bad("De#v:x", true),
      Bad("Dev/(a|b)/x", true),
  };
}

TEST(ExplodeFileName, SplitsIntoDevicePathNameAndExtension) {
  for (const Split& c : Cases()) {
    FileSpec result;
    result.device.fill('z');
    result.name.fill('z');
    const bool ok = ExplodeFileName(c.spec, c.wild, result);
    SCOPED_TRACE("spec \"" + c.spec + "\" wild " + std::to_string(c.wild));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(FieldText(result.device), c.device);
    EXPECT_EQ(FieldText(result.path), c.path);
    EXPECT_EQ(FieldText(result.name), c.name);
    EXPECT_EQ(FieldText(result.ext), c.ext);
  }
}

TEST(ExplodeFileName, PartsOfAValidSpecGiveBackItsScannedPrefix) {
  for (const Split& c : Cases()) {
    FileSpec result;
    if (!ExplodeFileName(c.spec, c.wild, result)) continue;
    const std::string joined =
        std::string(FieldText(result.device)) + std::string(FieldText(result.path)) +
        std::string(FieldText(result.name)) + std::string(FieldText(result.ext));
    const std::string scanned = c.spec.substr(0, std::min(c.spec.find('\0'), std::size_t{134}));
    EXPECT_EQ(joined, scanned);
  }
}

TEST(ClrFileSpec, EmptiesAllFourFields) {
  FileSpec spec;
  ASSERT_TRUE(ExplodeFileName("Work:Dev/Main.mod", false, spec));
  ClrFileSpec(spec);
  EXPECT_EQ(FieldText(spec.device), "");
  EXPECT_EQ(FieldText(spec.path), "");
  EXPECT_EQ(FieldText(spec.name), "");
  EXPECT_EQ(FieldText(spec.ext), "");
}

}  // namespace
}  // namespace quarvel
