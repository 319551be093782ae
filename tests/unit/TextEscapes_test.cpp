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
  for (const char* label : {"lone\\", "\\t", "&lt;", "&#9226;", "&#65;", "&#;", "&#12"})
    EXPECT_FALSE(ReadDotLabel(label).has_value()) << label;
}

TEST(MakeWord, EscapesForMakeAndNinjaAndReadsBack) {
  struct Case {
    std::string name;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"lib/Main.o", "lib/Main.o"}, {"my dir/A.o", "my\\ dir/A.o"},
      {"cost$1.o", "cost$$1.o"},    {"no#comment.o", "no\\#comment.o"},
      {"Work:A.o", "Work\\:A.o"},   {"tab\there", "tab\\\there"},
      {"a\\b.o", "a\\b.o"},    // a backslash before an ordinary character stays
      {"a\\ b", "a\\\\\\ b"},  // backslashes before a blank are doubled
      {"a\\\\#b", "a\\\\\\\\\\#b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeWord(c.name), c.word) << c.name;
    EXPECT_EQ(ReadMakeWord(c.word), c.name) << c.word;
  }
}

TEST(MakeWord, RefusesNamesNoRuleCanHold) {
  for (const std::string& name : {std::string(""), std::string("a\nb"), std::string("a\rb"),
                                  std::string("a\0b", 3), std::string("ends\\")})
    EXPECT_FALSE(MakeWord(name).has_value()) << name;
}

}  // namespace
}  // namespace quarvel
