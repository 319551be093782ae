#include "support/TextTokens.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quarvel {
namespace {

std::string FixedText(std::span<const char> field) {
  std::string_view text(field.data(), field.size());
  return std::string(text.substr(0, text.find('\0')));
}

TEST(NextToken, TwelveHexDigitsAreOneTokenThenTheTextIsExhausted) {
  const std::string text = "A1B2C3D4E5F6";
  std::array<char, 20> token{};
  std::size_t pos = 0;
  NextToken(text, text.size(), DefaultDelims, token, pos);
  EXPECT_EQ(FixedText(token), text);
  EXPECT_EQ(pos, 12u);
  token.fill('x');
  NextToken(text, text.size(), DefaultDelims, token, pos);
  EXPECT_EQ(FixedText(token), "");
  EXPECT_EQ(pos, 12u);
}

TEST(NextToken, RunsOfBlanksAndTabsSeparateAndPositionStopsOnTheDelimiter) {
  const std::string text = " \t one \t\t two";
  std::array<char, 10> token{};
  std::size_t pos = 0;
  NextToken(text, text.size(), DefaultDelims, token, pos);
  EXPECT_EQ(FixedText(token), "one");
  EXPECT_EQ(text[pos], ' ');
  NextToken(text, text.size(), DefaultDelims, token, pos);
  EXPECT_EQ(FixedText(token), "two");
  EXPECT_EQ(pos, text.size());
}

TEST(NextToken, TokenLongerThanItsArrayIsCutAndHasNoTerminator) {
  const std::string text = "ABCDEFG H";
  std::array<char, 5> token;
  token.fill('#');
  std::size_t pos = 0;
  NextToken(text, text.size(), DefaultDelims, token, pos);
  EXPECT_EQ(std::string(token.data(), token.size()), "ABCDE");
  EXPECT_EQ(pos, 7u);
}

TEST(NextToken, ScansOnlyUpToTheLimit) {
  const std::string text = "ABCDEF";
  std::array<char, 10> token{};
  std::size_t pos = 0;
  NextToken(text, 3, DefaultDelims, token, pos);
  EXPECT_EQ(FixedText(token), "ABC");
  EXPECT_EQ(pos, 3u);
}

TEST(NextToken, DelimiterSetEndsAtItsFirstCharacterZero) {
  const std::string text = "a,b;c";
  const char delims[] = {',', '\0', ';'};
  std::array<char, 10> token{};
  std::size_t pos = 0;
  NextToken(text, text.size(), std::string_view(delims, 3), token, pos);
  EXPECT_EQ(FixedText(token), "a");
  NextToken(text, text.size(), std::string_view(delims, 3), token, pos);
  EXPECT_EQ(FixedText(token), "b;c");
}

TEST(dNextToken, DollarSplitsAKeySymbolIntoModuleNameAndKeyDigits) {
  const std::string symbol = "Storage$0123456789AB";
  std::string token;
  std::size_t pos = 0;
  dNextToken(symbol, "$", token, pos);
  EXPECT_EQ(token, "Storage");
  dNextToken(symbol, "$", token, pos);
  EXPECT_EQ(token, "0123456789AB");
  dNextToken(symbol, "$", token, pos);
  EXPECT_EQ(token, "");
}

TEST(dNextToken, LeadingCommasAreSkipped) {
  const std::string text = ",,-infil/A,,-g/S";
  std::string token;
  std::size_t pos = 0;
  dNextToken(text, ",", token, pos);
  EXPECT_EQ(token, "-infil/A");
  dNextToken(text, ",", token, pos);
  EXPECT_EQ(token, "-g/S");
}

TEST(dNextToken, PositionBeyondTheTextGivesAnEmptyToken) {
  std::string token = "old";
  std::size_t pos = 9;
  dNextToken("abc", ",", token, pos);
  EXPECT_EQ(token, "");
  std::array<char, 4> fixed{'x', 'x', 'x', 'x'};
  pos = 9;
  NextToken("abc", 3, ",", fixed, pos);
  EXPECT_EQ(FixedText(fixed), "");
}

TEST(StrHex, ReadsUpperCaseHexWithOptionalFinalHAndRejectsEverythingElse) {
  struct Case {
    std::string text;
    bool error;
    std::uint32_t value;
  };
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
    std::uint32_t value = 12345;
    bool error = !c.error;
    StrHex(c.text, value, error);
    EXPECT_EQ(error, c.error) << '"' << c.text << '"';
    if (!c.error) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(Conversions, RightAlignInTheFieldAndNeverCut) {
  struct Case {
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases = {
      {ConvertHex(10, 4), "000A"},
      {ConvertHex(0x12345, 4), "12345"},
      {ConvertHex(0, 4), "0000"},
      {ConvertHex(0xFFFFFFFFu, 0), "FFFFFFFF"},
      {ConvertHex(0xABCDEF, 8), "00ABCDEF"},
      {ConvertCardinal(42, 5), "   42"},
      {ConvertCardinal(7, 1), "7"},
      {ConvertCardinal(0, 0), "0"},
      {ConvertCardinal(4294967295u, 3), "4294967295"},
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

}  // namespace
}  // namespace quarvel
