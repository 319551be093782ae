/*
 * Checks how ExplodeFileName divides a file spec into device, path, name and extension, and how it
 * explains a refusal. One table of specs drives three tests: the first compares the parts, the
 * second joins them again, and the third looks at the error of each refused spec. A separate table
 * fixes the exact wording and the part blamed. A change to a limit or to the permitted characters
 * therefore has to be carried into both tables.
 */
#include "support/DirUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {
namespace {

// One expected result. The parts keep their separators: the device its colon, the path its last
// slash and the extension its dot. For a refused spec all four are empty.
struct Split {
  std::string spec;
  Wildcards wild;
  bool ok;
  std::string device, path, name, ext;
};

// Builds parts that lie exactly at a limit or one past it. Inside a TEST body it has to be called
// as quarvel::Run, because the test class inherits a member Run from testing::Test that hides this
// function.
std::string Run(char c, std::size_t n) { return std::string(n, c); }

// Keeps refused rows short; the empty parts match the default FileSpec that the split test
// compares for a refusal.
Split Bad(std::string spec, Wildcards wild) {
  return {std::move(spec), wild, false, "", "", "", ""};
}

// A directory of the greatest length, 32, with its slash makes 33 characters, so four of them
// reach the path limit of 132 exactly.
const std::string kComp32 = Run('c', 32) + "/";
constexpr Wildcards kNoWild = Wildcards::Refused;
constexpr Wildcards kWild = Wildcards::Allowed;

// Limits are tested from both sides. Three full components and a 31-letter one with its slash make
// 99 + 32 = 131, which passes; adding "q/" makes 133, which is refused. The row with "MM" reaches
// 132 + 2 = 134 characters, so the plus signs after it are not scanned. The blanks after "Main"
// begin inside those 134 and still cause a refusal. The row with an embedded null passes its
// length, 9, explicitly, since the string would otherwise end at "Main"; the split stops at the
// null as well.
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
    const Expected<FileSpec> exploded = ExplodeFileName(c.spec, c.wild);
    const bool ok = static_cast<bool>(exploded);
    // Stays default-constructed on a refusal, so the comparisons below run for every row without
    // reading a value that is not there.
    FileSpec result;  // every field empty for a refused spec
    if (ok) {
      result = *exploded;
    } else {
      ConsumeError(exploded);
    }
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
    const Expected<FileSpec> exploded = ExplodeFileName(c.spec, c.wild);
    if (!exploded) {
      ConsumeError(exploded);
      continue;
    }
    const FileSpec& result = *exploded;
    // No separators are inserted, because each part carries its own: "Work:", "Dev/", "Main" and
    // ".mod" give back "Work:Dev/Main.mod".
    const std::string joined =
        std::string(FieldText(result.device)) + std::string(FieldText(result.path)) +
        std::string(FieldText(result.name)) + std::string(FieldText(result.ext));
    // What the split can see ends at the first null or after 134 characters, whichever comes
    // first. When there is no null, find returns npos and the minimum is 134.
    const std::string scanned = c.spec.substr(0, std::min(c.spec.find('\0'), std::size_t{134}));
    EXPECT_EQ(joined, scanned);
  }
}

TEST(ExplodeFileName, ARefusalNamesTheSpecAndSaysWhy) {
  for (const Split& c : Cases()) {
    const Expected<FileSpec> exploded = ExplodeFileName(c.spec, c.wild);
    EXPECT_EQ(static_cast<bool>(exploded), c.ok) << c.spec;
    if (!exploded) {
      // The error holds the spec uncut: for "Main" with 146 blanks all 150 characters are
      // expected, not just the 134 scanned.
      EXPECT_EQ(exploded.error().file, c.spec);
      EXPECT_FALSE(exploded.error().message.empty()) << c.spec;
      // The error code must carry a SpecPart, so that a caller can tell which part is at fault
      // without parsing the message.
      EXPECT_TRUE(exploded.error().CodeAs<SpecPart>()) << c.spec;
    }
  }
}

TEST(ExplodeFileName, ARefusalNamesThePartAtFaultAndTheRuleItBreaks) {
  using Part = SpecPart;
  struct Case {
    std::string spec;
    Wildcards wild;
    Part part;
    std::string reason;
  };
  // Shared ending of the messages about a forbidden character. Length, blank and wildcard faults
  // have their own wording without it.
  const std::string chars =
      "; a path here may hold only the letters A to Z, digits, blanks and "
      ". $ & @ ! _ ^ -";
  // The message quotes the one directory at fault, 'x;y' and not 'a/x;y'. A forbidden character is
  // shown whole when it is valid UTF-8, but as hex when it is a control character or a stray byte:
  // tab becomes \x09 and the lone byte \xE9. An apostrophe is put in double quotes to stay
  // readable. Lengths are the real ones, 70 and not the limit plus one. "De(v:x" is blamed on a
  // forbidden character because wildcards are refused there, whereas "De#v:x" with wildcards
  // allowed is told that only the name may hold them.
  const std::vector<Case> cases = {
      {"pr\xc3\xb8g/Main", kNoWild, Part::Directory,
       "the directory 'pr\xc3\xb8g' holds '\xc3\xb8', a character outside ASCII" + chars},
      {"a/x;y/Main", kNoWild, Part::Directory, "the directory 'x;y' holds ';'" + chars},
      {"it's/Main", kNoWild, Part::Directory, "the directory 'it's' holds \"'\"" + chars},
      {"Ma+in", kNoWild, Part::Name, "the name 'Ma+in' holds '+'" + chars},
      {"Ma\tin.mod", kNoWild, Part::Name, "the name 'Ma\tin.mod' holds '\\x09'" + chars},
      {"Caf\xe9/x", kNoWild, Part::Directory,
       "the directory 'Caf\xe9' holds '\\xE9', a character outside ASCII" + chars},
      {"De(v:x", kNoWild, Part::Device, "the device 'De(v' holds '('" + chars},
      {quarvel::Run('p', 33) + "/x", kNoWild, Part::Directory,
       "the directory '" + quarvel::Run('p', 33) +
           "' is 33 characters long; it may have at most 32"},
      {quarvel::Run('p', 70) + "/x", kNoWild, Part::Directory,
       "the directory '" + quarvel::Run('p', 70) +
           "' is 70 characters long; it may have at most 32"},
      {kComp32 + kComp32 + kComp32 + quarvel::Run('c', 31) + "/q/", kNoWild, Part::Directory,
       "the directory part '" + kComp32 + kComp32 + kComp32 + quarvel::Run('c', 31) +
           "/q/' is 133 characters long with its last '/'; it may have at most 132"},
      {"Dev /Main", kNoWild, Part::Directory,
       "the directory 'Dev ' ends with a blank, which it may not"},
      {quarvel::Run('d', 33) + ":x", kNoWild, Part::Device,
       "the device '" + quarvel::Run('d', 33) +
           ":' is 33 characters long before its colon; it may have "
           "at most 32"},
      {"a:b:c", kNoWild, Part::Device,
       "'b:' is a second device after 'a:'; a path has at most one"},
      {"a/b:c", kNoWild, Part::Device,
       "the device 'b:' follows the directories 'a/'; a device may only stand first"},
      {"De#v:x", kWild, Part::Device,
       "the device 'De#v:' holds a wildcard character, which only the name may hold"},
      {"#?/x", kWild, Part::Directory,
       "the directory '#?' holds a wildcard character, which only the name may hold"},
      {quarvel::Run('n', 33), kNoWild, Part::Name,
       "the name '" + quarvel::Run('n', 33) + "' is 33 characters long; it may have at most 32"},
      {" Main", kNoWild, Part::Name, "the name ' Main' begins with a blank, which it may not"},
      {"a." + quarvel::Run('e', 33), kNoWild, Part::Extension,
       "the extension '." + quarvel::Run('e', 33) +
           "' is 34 characters long with its dot; it may have at most 33"},
      {"a." + quarvel::Run('e', 70), kNoWild, Part::Extension,
       "the extension '." + quarvel::Run('e', 70) +
           "' is 71 characters long with its dot; it may have at most 33"},
      {"Main.mo d", kNoWild, Part::Extension,
       "the extension '.mo d' holds a blank, which it may not"},
      {"", kNoWild, Part::Whole, "the path is empty"},
  };
  for (const Case& c : cases) {
    const Expected<FileSpec> exploded = ExplodeFileName(c.spec, c.wild);
    // Ends the test if a spec is accepted, since the lines below read error(), which exists only
    // for a refusal.
    ASSERT_FALSE(exploded) << c.spec;
    EXPECT_EQ(exploded.error().CodeAs<SpecPart>(), c.part) << c.spec;
    EXPECT_EQ(exploded.error().message, c.reason) << c.spec;
  }
}

}  // namespace
}  // namespace quarvel
