/*
 * Checks the text scanner, the hexadecimal reader, the number formatters and the comparisons that
 * ignore case, each against a table of inputs and expected results. The scanner's cases are
 * sequences of calls, since its position is carried from one call to the next; the other cases
 * stand alone.
 */
#include "support/TextTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

// One call of the scanner: the token it gives and the position after it.
struct Call {
  std::string token;
  std::size_t pos;
};

// The calls are made in order on the same text, beginning at start; each one continues from the
// position that the one before left.
struct TokenCase {
  std::string what;
  std::string text;
  std::string delimiters;
  std::size_t start;
  std::vector<Call> calls;
};

// In the second case the first call skips positions 0 to 2, takes "one" from 3 to 5 and stops at
// 6; the next skips 6 to 9 and ends at 13, the length of the text. A position already beyond the
// end is left as it is, not pulled back to the length.
const std::vector<TokenCase> kTokenCases = {
    {"twelve hex digits are one token, then the text is exhausted",
     "A1B2C3D4E5F6",
     std::string(DefaultDelims),
     0,
     {{"A1B2C3D4E5F6", 12}, {"", 12}}},
    {"runs of blanks and tabs separate; the position stops on the delimiter",
     " \t one \t\t two",
     std::string(DefaultDelims),
     0,
     {{"one", 6}, {"two", 13}}},
    {"a long token is taken whole",
     "ABCDEFG H",
     std::string(DefaultDelims),
     0,
     {{"ABCDEFG", 7}, {"H", 9}}},
    {"a token runs to the end of the text",
     "ABCDEF",
     std::string(DefaultDelims),
     0,
     {{"ABCDEF", 6}, {"", 6}}},
    {"a delimiter set ends at its first character 0",
     "a,b;c",
     std::string(",\0;", 3),
     0,
     {{"a", 1}, {"b;c", 5}}},
    {"a dollar splits a key symbol into module name and key digits",
     "Storage$0123456789AB",
     "$",
     0,
     {{"Storage", 7}, {"0123456789AB", 20}, {"", 20}}},
    {"leading commas are skipped", ",,-infil/A,,-g/S", ",", 0, {{"-infil/A", 10}, {"-g/S", 16}}},
    {"a position beyond the text gives an empty token", "abc", ",", 9, {{"", 9}}},
};

TEST(NextToken, TokensAreCutOutBetweenDelimiters) {
  for (const auto& c : kTokenCases) {
    SCOPED_TRACE(c.what);
    std::size_t pos = c.start;
    for (const auto& call : c.calls) {
      // The old content shows that a call which finds no token empties the string and does not
      // leave it untouched.
      std::string token = "old";
      NextToken(c.text, c.delimiters, token, pos);
      EXPECT_EQ(token, call.token);
      EXPECT_EQ(pos, call.pos) << "after " << call.token;
    }
  }
}

TEST(StrHex, ReadsUpperCaseHexWithOptionalFinalHAndRejectsEverythingElse) {
  struct Case {
    std::string text;
    bool error;
    std::uint32_t value;
  };
  // Leading zeros do not count towards the 32 bits, so sixteen digits can fit while 100000000, one
  // more than FFFFFFFF, does not. Blanks are skipped only in front, a tab not even there, and a
  // single H may follow at least one digit. A character 0 ends the number: "1A" before it gives 1
  // * 16 + 10 = 26.
  const std::vector<Case> cases = {
      {"1A2B", false, 6699},
      {"0001A2B", false, 6699},
      {"1A2BH", false, 6699},
      {"   1A2B", false, 6699},
      {"0", false, 0},
      {"FFFFFFFF", false, 0xFFFFFFFFu},
      {"00000000FFFFFFFFH", false, 0xFFFFFFFFu},
      {"0123456789AB", true, 0},  // twelve digits do not fit
      {std::string("1A\0ZZ", 5), false, 26},
      {"1a2b", true, 0},
      {"1A2B ", true, 0},
      {"-1", true, 0},
      {"H", true, 0},
      {"", true, 0},
      {"   ", true, 0},
      {"100000000", true, 0},
      {"1A2BHH", true, 0},
      {"1AG", true, 0},
      {"\t1A", true, 0},
  };
  for (const auto& c : cases) {
    const Expected<std::uint32_t> value = StrHex(c.text);
    EXPECT_EQ(!value, c.error) << '"' << c.text << '"';
    if (value) {
      EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
    } else {
      // Overflow, a bad character and a text without digits all give this same message.
      EXPECT_EQ(value.error().message, "not a hexadecimal number of 32 bits");
    }
  }
}

TEST(Conversions, RightAlignInTheFieldAndNeverCut) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The width is a minimum: 0x12345 in a field of 4 keeps its five digits. Hexadecimal and octal
  // fill with zeros, decimal with blanks, and a minus sign takes up a place, so -42 in 5 gets two
  // blanks. The smallest integer is written as a subtraction because 2147483648 does not fit an
  // int before the sign is applied.
  const std::vector<Case> cases = {
      {ConvertHex(10, 4), "000A"},
      {ConvertHex(0x12345, 4), "12345"},
      {ConvertHex(0, 4), "0000"},
      {ConvertHex(0xFFFFFFFFu, 0), "FFFFFFFF"},
      {ConvertHex(0xABCDEF, 8), "00ABCDEF"},
      {ConvertInteger(42, 5), "   42"},
      {ConvertInteger(7, 1), "7"},
      {ConvertInteger(0, 0), "0"},
      {ConvertInteger(-42, 5), "  -42"},
      {ConvertInteger(-2147483647 - 1, 0), "-2147483648"},
      {ConvertInteger(2147483647, 12), "  2147483647"},
      {ConvertInteger(0, 10), "         0"},
      {ConvertOctal(10, 1), "12"},
      {ConvertOctal(9, 0), "11"},
      {ConvertOctal(0xFFFFFFFFu, 0), "37777777777"},
      {ConvertOctal(8, 4), "0010"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// Only the ASCII letters fold: the Latin-1 letters \xC4 and \xE4, the
// characters '@' and '`' next to the letters, and a character 0 compare as
// they are.
TEST(NoCase, FoldsTheAsciiLettersOnly) {
  struct Case {
    std::string a;
    std::string b;
    bool equals;
    bool startsWith;  // a starts with b
    bool contains;    // a contains b
  };
  // The pairs '@' and '`', '[' and '{', and \xC4 and \xE4 differ by 0x20, just as 'A' and 'a' do,
  // so folding by that bit without a range check would make them equal. Texts are compared beyond
  // a character 0. An empty text starts with an empty one but does not contain it.
  const std::vector<Case> cases = {
      {"PROGDIR:c/as", "progdir:", false, true, true},
      {"LibM.A", "libm.a", true, true, true},
      {"/usr/lib/LIBC.so.6", "libc.so", false, false, true},
      {"-INCLDBG", "-incldbg", true, true, true},
      {"prog", "progdir:", false, false, false},
      {"\xC4", "\xE4", false, false, false},
      {"@", "`", false, false, false},
      {"[", "{", false, false, false},
      {std::string("a\0b", 3), std::string("A\0B", 3), true, true, true},
      {std::string("a\0b", 3), "A", false, true, true},
      {"", "", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equals) << c.a << " / " << c.b;
    // Equality must hold in both directions; the other two comparisons depend on the order, so
    // they are checked in one.
    EXPECT_EQ(EqualsNoCase(c.b, c.a), c.equals) << c.b << " / " << c.a;
    EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.startsWith) << c.a << " / " << c.b;
    EXPECT_EQ(ContainsNoCase(c.a, c.b), c.contains) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace quarvel
