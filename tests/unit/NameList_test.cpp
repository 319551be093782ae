/*
 * Checks the two ways of shortening a long list, a NameList joined into one text and ListedLines
 * with a line for each item. Both show the first five and give the number of the others.
 */
#include "support/NameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarvel {
namespace {

TEST(NameList, ListsTheFirstFiveAndCountsTheRest) {
  struct Case {
    std::size_t count;
    std::string text;
  };
  // Five names still fit without a count; the sixth is the first to be cut.
  const std::vector<Case> cases = {
      {0, ""},
      {1, "M0"},
      {5, "M0, M1, M2, M3, M4"},
      {6, "M0, M1, M2, M3, M4 and 1 more"},
      {1000, "M0, M1, M2, M3, M4 and 995 more"},
  };
  for (const Case& c : cases) {
    NameList list;
    for (std::size_t i = 0; i < c.count; ++i) list.Add("M" + std::to_string(i));
    EXPECT_EQ(list.Text(), c.text) << c.count;
    EXPECT_EQ(list.size(), c.count);
    EXPECT_EQ(list.Cut(), c.count > kNamesListed) << c.count;
  }
}

TEST(ListedLines, MakesTheFirstFiveLinesAndOneOfTheRest) {
  struct Case {
    std::size_t count;
    std::vector<std::string> lines;
  };
  // The last two arguments of ListedLines enclose the closing line alone: 1000 items leave 995,
  // giving "> and 995 more files".
  const std::vector<Case> cases = {
      {0, {}},
      {2, {"- 0", "- 1"}},
      {5, {"- 0", "- 1", "- 2", "- 3", "- 4"}},
      {6, {"- 0", "- 1", "- 2", "- 3", "- 4", "> and 1 more files"}},
      {1000, {"- 0", "- 1", "- 2", "- 3", "- 4", "> and 995 more files"}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> items(c.count);
    for (std::size_t i = 0; i < c.count; ++i) items[i] = i;
    // Counts the calls of lineOf, which must stop at five even for 1000 items.
    std::size_t made = 0;
    const auto lineOf = [&](std::size_t item) {
      ++made;
      return "- " + std::to_string(item);
    };
    EXPECT_EQ(ListedLines(items, lineOf, "> ", " files"), c.lines) << c.count;
    EXPECT_EQ(made, std::min(c.count, kNamesListed)) << c.count;
  }
}

}  // namespace
}  // namespace quarvel
