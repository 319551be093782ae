#include "model/Keys.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(Keys, KeyMatchTreatsNullKeyAsAnyKey) {
  const ModKey a{{0x769A, 0x0657, 0x0657}};
  const ModKey twoOfThree{{0x769A, 0x0657, 0x0658}};
  EXPECT_TRUE(KeyMatch(NullKey, a));
  EXPECT_TRUE(KeyMatch(a, NullKey));
  EXPECT_TRUE(KeyMatch(a, a));
  EXPECT_FALSE(KeyMatch(a, twoOfThree));
}

TEST(Keys, KeyToHexStr) {
  EXPECT_EQ(KeyToHexStr(ModKey{{0x769A, 0x0657, 0x0657}}), "769A06570657");
  EXPECT_EQ(KeyToHexStr(NullKey), "000000000000");
  EXPECT_EQ(KeyToHexStr(ModKey{{0xFFFF, 0x000A, 0x0}}), "FFFF000A0000");
}

}  // namespace
}  // namespace quarvel
