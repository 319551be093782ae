/*
 * Checks the dependency rules written for make and Ninja: the exact text when the names can be
 * written, and the error message when one cannot. DepfileNamesFit gives the verdict alone and
 * DepfileText gives the text or the error, so both are asked about the same names and have to
 * agree.
 */
#include "output/Depfile.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(Depfile, OneRuleForTheProgramAndAnEmptyRuleForEachObject) {
  // A blank is escaped with a backslash and a dollar sign is doubled, as make reads them. The
  // empty rules keep make from stopping when a listed object has since been deleted.
  const Expected<std::string> text = DepfileText("out/My Prog", {"lib/SystemRTS.o", "cost$1.o"});
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text,
            "out/My\\ Prog: \\\n lib/SystemRTS.o \\\n cost$$1.o\n"
            "lib/SystemRTS.o:\n"
            "cost$$1.o:\n");
  EXPECT_TRUE(DepfileNamesFit("out/My Prog", {"lib/SystemRTS.o", "cost$1.o"}));
}

// Each name is refused with itself and the character at fault named, as the
// program or as an object, by the check alone and by the writer.
TEST(Depfile, ANameMakeOrNinjaCannotReadIsRefusedWithTheNameAndTheCharacter) {
  struct Case {
    std::string name;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"p%q/Odd.o", "the character '%'"},
      {"x=y/Odd.o", "the character '='"},
      {"a;b/Odd.o", "the character ';'"},
      {"a|b/Odd.o", "the character '|'"},
      {"d[a]x/Odd.o", "the character '['"},
      {"it's/Odd.o", "the character '''"},
      {"tab\there/Odd.o", "the character 0x09"},
      {"two\nlines.o", "the character 0x0A"},
      {"~/Odd.o", "the character '~' at its start"},
      {"out/Prog(1)", "the character ')' at its end"},
      {"a\\#b/Odd.o", "the character '\\' before '#'"},
  };
  for (const Case& c : cases) {
    const std::string expected = "'" + c.name + "' cannot be named in a make rule: " + c.fault;
    // The bad name is tried as the program and then as the second object, so a check that looked
    // only at the first object would fail here.
    for (const Expected<void>& fits :
         {DepfileNamesFit(c.name, {"ok.o"}), DepfileNamesFit("Prog", {"ok.o", c.name})}) {
      ASSERT_FALSE(fits) << c.name;
      EXPECT_EQ(fits.error().message, expected);
      EXPECT_EQ(fits.error().file, "");
    }
    const Expected<std::string> text = DepfileText("Prog", {c.name});
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error().message, expected);
  }
}

}  // namespace
}  // namespace quarvel
