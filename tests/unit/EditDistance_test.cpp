/*
 * Holds EditDistance and NearLimit to rows read from a shared JSON file. Each test parses the file
 * anew and takes its own list, so a new case needs only a new row.
 */
#include "support/EditDistance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#ifndef QUARVEL_TEST_DATA
#error "QUARVEL_TEST_DATA is set by the build"
#endif

namespace quarvel {
namespace {

// The cases of the near-name rule, which the report page's functions are
// held to as well (tests/e2e/nearnames_test.sh).
nlohmann::json NearNameCases() {
  // The two literals are joined at compile time, so the macro must expand to a quoted string.
  std::ifstream file(QUARVEL_TEST_DATA "/near_names.json");
  return nlohmann::json::parse(file);
}

TEST(EditDistance, CountsEditsLetterCaseIgnoredAndStopsBeyondTheLimit) {
  const nlohmann::json cases = NearNameCases().at("distances");
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const nlohmann::json& c : cases) {
    const std::string a = c.at(0), b = c.at(1);
    // A row gives the two names, the limit and the expected answer by position.
    const std::size_t limit = c.at(2), distance = c.at(3);
    EXPECT_EQ(EditDistance(a, b, limit), distance) << a << " " << b << " " << limit;
  }
}

TEST(EditDistance, ShortNamesMustBeNearer) {
  const nlohmann::json cases = NearNameCases().at("limits");
  ASSERT_FALSE(cases.empty());
  for (const nlohmann::json& c : cases) {
    const std::string name = c.at(0);
    const std::size_t limit = c.at(1);
    EXPECT_EQ(NearLimit(name.size()), limit) << name;
  }
}

}  // namespace
}  // namespace quarvel
