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
  Wildcards wild;
  bool ok;
  std::string device, path, name, ext;
};

std::string Run(char c, std::size_t n) { return std::string(n, c); }

Split Bad(std::string spec, Wildcards wild) {
  return {std::move(spec), wild, false, "", "", "", ""};
}

const std::string kComp32 = Run('c', 32) + "/";
constexpr Wildcards kNoWild = Wildcards::Refused;
constexpr Wildcards kWild = Wildcards::Allowed;

std::vector<Split> Cases() {
  return {
      // The worked splits.
      {"Work:Dev/Main.mod", kNoWild, true, "Work:", "Dev/", "Main", ".mod"},
      {"Main", kNoWild, true, "", "", "Main", ""},
      {"a.b.c", kNoWild, true, "", "", "a.b", ".c"},
      {"Main.", kNoWild, true, "", "", "Main.", ""},
      {".info", kNoWild, true, "", "", "", ".info"},
      {"/Main", kNoWild, true, "", "/", "Main", ""},
      {"RAM:", kNoWild, true, "RAM:", "", "", ""},
      {"Dev/", kNoWild, true, "", "Dev/", "", ""},
      Bad("a:b:c", kNoWild),
      Bad("Ma+in", kNoWild),
      Bad("#?.mod", kNoWild),
      Bad("", kNoWild),
      // More shapes.
      {"Work:Dev/Sub/Main.mod", kNoWild, true, "Work:", "Dev/Sub/", "Main", ".mod"},
      {"RAM:/x", kNoWild, true, "RAM:", "/", "x", ""},
      {"//Main", kNoWild, true, "", "//", "Main", ""},
      {"RAM Disk:My Prog", kNoWild, true, "RAM Disk:", "", "My Prog", ""},
      {"work:dev/main.mod", kNoWild, true, "work:", "dev/", "main", ".mod"},
      {"$&@!_^-.x", kNoWild, true, "", "", "$&@!_^-", ".x"},
      {std::string("Main\0junk", 9), kNoWild, true, "", "", "Main", ""},
      Bad("a/b:c", kNoWild),
      Bad("Main:x:", kNoWild),
      Bad("a,b", kNoWild),
      Bad("a*b", kNoWild),
      Bad("Ma\"in", kNoWild),
      Bad("Caf\xe9", kNoWild),
      Bad("Main\t", kNoWild),
      // Blanks: inside a name only.
      {"My Prog", kNoWild, true, "", "", "My Prog", ""},
      Bad(" Main", kNoWild),
      Bad("Main ", kNoWild),
      Bad("Dev /Main", kNoWild),
      Bad(" Dev/Main", kNoWild),
      Bad("Main. mod", kNoWild),
      Bad("Main.mo d", kNoWild),
      // Limits.
      {Run('d', 32) + ":x", kNoWild, true, Run('d', 32) + ":", "", "x", ""},
      Bad(Run('d', 33) + ":x", kNoWild),
      {Run('n', 32), kNoWild, true, "", "", Run('n', 32), ""},
      Bad(Run('n', 33), kNoWild),
      {Run('n', 32) + ".mod", kNoWild, true, "", "", Run('n', 32), ".mod"},
      {Run('p', 32) + "/x", kNoWild, true, "", Run('p', 32) + "/", "x", ""},
      Bad(Run('p', 33) + "/x", kNoWild),
      {"a." + Run('e', 32), kNoWild, true, "", "", "a", "." + Run('e', 32)},
      Bad("a." + Run('e', 33), kNoWild),
      {kComp32 + kComp32 + kComp32 + kComp32, kNoWild, true, "",
       kComp32 + kComp32 + kComp32 + kComp32, "", ""},
      {kComp32 + kComp32 + kComp32 + Run('c', 31) + "/M", kNoWild, true, "",
       kComp32 + kComp32 + kComp32 + Run('c', 31) + "/", "M", ""},
      Bad(kComp32 + kComp32 + kComp32 + Run('c', 31) + "/q/", kNoWild),
      // Only the first 134 characters count: the "+" signs lie beyond them.
      {kComp32 + kComp32 + kComp32 + kComp32 + "MM" + Run('+', 16), kNoWild, true, "",
       kComp32 + kComp32 + kComp32 + kComp32, "MM", ""},
      Bad("Main" + Run(' ', 146), kNoWild),
      // Wildcards.
      {"#?.mod", kWild, true, "", "", "#?", ".mod"},
      {"Dev/#?.mod", kWild, true, "", "Dev/", "#?", ".mod"},
      {"(a|b)", kWild, true, "", "", "(a|b)", ""},
      Bad("#?/x", kWild),
      Bad("De#v:x", kWild),
      Bad("Dev/(a|b)/x", kWild),
  };
}

TEST(ExplodeFileName, SplitsIntoDevicePathNameAndExtension) {
  for (const Split& c : Cases()) {
    FileSpec result;
    result.device.fill('z');
    result.name.fill('z');
    const bool ok = ExplodeFileName(c.spec, c.wild, result);
    SCOPED_TRACE("spec \"" + c.spec + "\"" + (c.wild == kWild ? " with wildcards" : ""));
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
  ASSERT_TRUE(ExplodeFileName("Work:Dev/Main.mod", kNoWild, spec));
  ClrFileSpec(spec);
  EXPECT_EQ(FieldText(spec.device), "");
  EXPECT_EQ(FieldText(spec.path), "");
  EXPECT_EQ(FieldText(spec.name), "");
  EXPECT_EQ(FieldText(spec.ext), "");
}

}  // namespace
}  // namespace quarvel
