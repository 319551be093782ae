#include "support/EditDistance.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quarvel {
namespace {

TEST(EditDistance, CountsEditsLetterCaseIgnoredAndStopsBeyondTheLimit) {
  struct Case {
    std::string_view a, b;
    std::size_t limit, distance;
  };
  const std::vector<Case> cases = {
      {"Counter", "Counter", 2, 0},
      {"counter", "COUNTER", 0, 0},  // letter case alone
      {"Countr", "Counter", 2, 1},   // an insertion
      {"Counter", "Countr", 2, 1},   // a deletion
      {"Counter", "Counser", 2, 1},  // a substitution
      {"Conuter", "Counter", 2, 1},  // two neighbours swapped
      {"Countr", "Conter", 2, 2},    // a deletion and an insertion
      {"ab", "ba", 1, 1},            // a swap at the start
      {"", "abc", 3, 3},
      {"abc", "", 5, 3},
      {"kitten", "sitting", 3, 3},
      {"kitten", "sitting", 2, 3},  // beyond the limit: limit + 1
      {"Storage", "Types", 2, 3},
      {"A", "ABCDEFG", 2, 3},  // the lengths alone are too far apart
      {"WholeStr", "wholestr", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.distance) << c.a << " " << c.b << " " << c.limit;
}

TEST(EditDistance, ShortNamesMustBeNearer) {
  const std::vector<std::pair<std::size_t, std::size_t>> limits = {{0, 0}, {2, 0}, {3, 1},
                                                                   {5, 1}, {6, 2}, {40, 2}};
  for (const auto& [length, limit] : limits) EXPECT_EQ(NearLimit(length), limit) << length;
}

}  // namespace
}  // namespace quarvel
