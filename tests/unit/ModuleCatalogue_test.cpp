#include "model/ModuleCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

std::vector<std::string> Forward(MLHeader list) {
  std::vector<std::string> names;
  ResetList(list);
  for (MLNode* node = nullptr; ReadList(list, node);) names.push_back(node->name);
  return names;
}

using Names = std::vector<std::string>;

TEST(MLList, ReadOnEmptyListAnswersFalseWithNoNode) {
  MLList list;
  MLNode* node = reinterpret_cast<MLNode*>(&list);
  ResetList(list);
  EXPECT_FALSE(ReadList(list, node));
  EXPECT_EQ(node, nullptr);
}

TEST(MLList, ReadAfterAppendReturnsTheNewNodeWhateverTheCursor) {
  MLList list;
  AddMLName(list, "A", NullKey);
  AddMLName(list, "B", NullKey);
  ResetList(list);
  MLNode* node = nullptr;
  ASSERT_TRUE(ReadList(list, node));
  ASSERT_TRUE(AddMLName(list, "C", NullKey));
  ASSERT_TRUE(ReadList(list, node));
  EXPECT_EQ(node->name, "C");
  EXPECT_FALSE(ReadList(list, node));
  EXPECT_EQ(list.cursor, nullptr);
}

TEST(MLList, ReadingAHeaderCopyLeavesTheOwnCursorAlone) {
  MLList list;
  AddMLName(list, "A", NullKey);
  AddMLName(list, "B", NullKey);
  ResetList(list);
  MLNode* before = list.cursor;
  EXPECT_EQ(Forward(list.Header()), (Names{"A", "B"}));
  EXPECT_EQ(list.cursor, before);
}

TEST(MLList, FreeOnEmptyListLeavesItEmpty) {
  MLList list;
  FreeList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.size(), 0u);
}

TEST(MLList, NamesAndKeysAreCopied) {
  MLList list;
  std::string name = "Storage";
  ModKey key{{1, 2, 3}};
  AddMLName(list, name, key);
  name = "changed";
  key.w[0] = 9;
  EXPECT_EQ(list.first->name, "Storage");
  EXPECT_EQ(list.first->key, (ModKey{{1, 2, 3}}));
}

TEST(MLList, LongListsAreReleasedWithoutRecursion) {
  MLList list;
  for (int i = 0; i < 300000; ++i) AddMLName(list, std::to_string(i), NullKey);
  EXPECT_EQ(list.size(), 300000u);
  FreeList(list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace quarvel
