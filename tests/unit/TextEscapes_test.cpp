/*
 * Checks that names written as Graphviz labels and as words for make and ninja are escaped as
 * expected and read back to the same bytes. For each kind a table runs the name through the writer
 * and the expected text through the reader, so either half can fail alone. The other tests pin
 * what is refused: names the word writer cannot express, and text that a writer would not have
 * produced.
 */
#include "support/TextEscapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

TEST(DotLabel, EscapesWhatGraphvizWouldReadOtherwiseAndReadsBack) {
  struct Case {
    std::string name;
    std::string label;
  };
  // A control character becomes a reference to 9216 plus its code, so a tab (9) gives 9225; a byte
  // outside valid UTF-8 gives its own value, so 0xFF gives 255. The ranges do not meet, which lets
  // the reader tell them apart. The explicit length 8 keeps the character 0 in the name.
  const std::vector<Case> cases = {
      {"Main", "Main"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash\\n", "back\\\\slash\\\\n"},
      {"two\nlines", "two\\nlines"},
      {"a&b", "a&amp;b"},
      {"&amp;", "&amp;amp;"},
      {std::string("nul\0tab\t", 8), "nul&#9216;tab&#9225;"},
      {"del\x7f", "del&#9249;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},          // valid UTF-8 stays
      {"\xff\xfe", "&#255;&#254;"},            // bytes of no UTF-8 sequence
      {"\xc3", "&#195;"},                      // a sequence cut short
      {"\xed\xa0\x80", "&#237;&#160;&#128;"},  // a surrogate is no character
      {"\xc0\xaf", "&#192;&#175;"},            // nor an overlong form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DotLabel(c.name), c.label) << c.name;
    EXPECT_EQ(ReadDotLabel(c.label), c.name) << c.label;
  }
}

TEST(DotLabel, ReaderRefusesWhatTheWriterNeverWrites) {
  // A line feed would be 9216 + 10 = 9226, but the writer has the short form for it, so the
  // reference is refused; so is 65, a plain letter.
  for (const char* label : {"lone\\", "\\t", "&lt;", "&#9226;", "&#65;", "&#;", "&#12"})
    EXPECT_FALSE(ReadDotLabel(label).has_value()) << label;
}

TEST(MakeWord, EscapesForMakeAndNinjaAndReadsBack) {
  struct Case {
    std::string name;
    std::string word;
  };
  // In the last row the backslash is doubled and the blank then gets its own, which makes three.
  const std::vector<Case> cases = {
      {"lib/Main.o", "lib/Main.o"},
      {"my dir/A.o", "my\\ dir/A.o"},
      {"cost$1.o", "cost$$1.o"},
      {"no#comment.o", "no\\#comment.o"},
      {"Work:A.o", "Work\\:A.o"},
      {"a(b)c/x~y/{1,2}+!@-]_.o", "a(b)c/x~y/{1,2}+!@-]_.o"},
      {"caf\xc3\xa9\xff.o", "caf\xc3\xa9\xff.o"},
      {"\\a\\b.o", "\\a\\b.o"},  // a backslash before an ordinary character stays
      {"a\\ b", "a\\\\\\ b"},    // backslashes before a blank are doubled
  };
  for (const Case& c : cases) {
    const Expected<std::string> word = MakeWord(c.name);
    ASSERT_TRUE(word) << c.name << ": " << word.error().message;
    EXPECT_EQ(*word, c.word) << c.name;
    EXPECT_EQ(ReadMakeWord(c.word), c.name) << c.word;
  }
}

// What GNU make and ninja's depfile reader both take in a name, one byte
// at a time: every other byte is refused.
TEST(MakeWord, TakesOnlyTheBytesBothReadersRead) {
  const std::string taken = " !#$()+,-./:@]_{}~\\";
  for (int code = 1; code < 0x80; ++code) {
    const char c = static_cast<char>(code);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // The byte stands between two letters because '~' at the start and ')' or a backslash at the
    // end are refused, though each is taken here.
    const std::string name = std::string("a") + c + "b";
    const Expected<std::string> word = MakeWord(name);
    EXPECT_EQ(static_cast<bool>(word), alnum || taken.find(c) != std::string::npos) << code;
    ConsumeError(word);
  }
}

TEST(MakeWord, RefusesNamesNoRuleCanHoldSayingWhy) {
  struct Case {
    std::string name;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"", "it is empty"},
      {std::string("a\0b", 3), "the character 0x00"},
      {"a\rb", "the character 0x0D"},
      {"a*b", "the character '*'"},
      {"a\x7f", "the character 0x7F"},
      {"~user/A.o", "the character '~' at its start"},
      {"lib(A.o)", "the character ')' at its end"},
      {"ends\\", "the character '\\' at its end"},
      {"a\\:b", "the character '\\' before ':'"},
      {"a\\$b", "the character '\\' before '$'"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> word = MakeWord(c.name);
    ASSERT_FALSE(word) << c.name;
    EXPECT_EQ(word.error().message, c.fault) << c.name;
  }
}

TEST(MakeWord, ReaderRefusesWhatTheWriterNeverWrites) {
  // Two backslashes before a blank or '#' make one literal backslash and leave that character
  // unescaped, so the word is refused.
  for (const char* word : {"a b", "a#b", "a:b", "lone$", "$x", "a\\\\ b", "a\\\\#b", "a%b", "a\tb"})
    EXPECT_FALSE(ReadMakeWord(word).has_value()) << word;
}

}  // namespace
}  // namespace quarvel
