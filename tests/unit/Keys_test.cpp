#include "model/Keys.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// Two keys match when either is NullKey or all three words are equal: a key
// that differs in any one word, in either order of the arguments, does not.
TEST(Keys, KeyMatchTreatsNullKeyAsAnyKeyAndComparesEveryWord) {
  struct Case {
    const char* what;
    ModKey key1;
    ModKey key2;
    bool match;
  };
  const ModKey a{{0x769A, 0x0657, 0x0657}};
  const Case cases[] = {
      {"NullKey first", NullKey, a, true},
      {"NullKey second", a, NullKey, true},
      {"NullKey both", NullKey, NullKey, true},
      {"equal", a, a, true},
      {"word 0 differs", a, {{0x769B, 0x0657, 0x0657}}, false},
      {"word 1 differs", a, {{0x769A, 0x0658, 0x0657}}, false},
      {"word 2 differs", a, {{0x769A, 0x0657, 0x0658}}, false},
      {"only word 1 set, against NullKey's other words", {{0, 1, 0}}, {{0, 2, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeyMatch(c.key1, c.key2), c.match);
    EXPECT_EQ(KeyMatch(c.key2, c.key1), c.match);
  }
}

TEST(Keys, KeyToHexStr) {
  EXPECT_EQ(KeyToHexStr(ModKey{{0x769A, 0x0657, 0x0657}}), "769A06570657");
  EXPECT_EQ(KeyToHexStr(NullKey), "000000000000");
  EXPECT_EQ(KeyToHexStr(ModKey{{0xFFFF, 0x000A, 0x0}}), "FFFF000A0000");
  std::string text = "key ";
  AppendKeyHex(text, ModKey{{0x00C1, 0xB2A0, 0x0D0E}});
  EXPECT_EQ(text, "key 00C1B2A00D0E");
}

}  // namespace
}  // namespace quarvel
