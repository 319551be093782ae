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

std::vector<std::string> Backward(MLHeader list) {
  std::vector<std::string> names;
  EndsetList(list);
  for (MLNode* node = nullptr; ReadListReverse(list, node);) names.push_back(node->name);
  return names;
}

using Names = std::vector<std::string>;

TEST(MLList, ReadOnEmptyListAnswersFalseWithNoNode) {
  MLList list;
  MLNode* node = reinterpret_cast<MLNode*>(&list);
  ResetList(list);
  EXPECT_FALSE(ReadList(list, node));
  EXPECT_EQ(node, nullptr);
  EXPECT_FALSE(ReadListReverse(list, node));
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

TEST(MLList, PushGivesStackOrderAndPopRemovesTheFront) {
  MLList list;
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(PushMLName(list, name, NullKey));
  EXPECT_EQ(Forward(list.Header()), (Names{"C", "B", "A"}));
  ASSERT_TRUE(PopDiscardMLNode(list));
  EXPECT_EQ(Backward(list.Header()), (Names{"A", "B"}));
  EXPECT_EQ(list.size(), 2u);
}

TEST(MLList, PopOnOneNodeListLeavesItEmptyAndPopOnEmptyAnswersFalse) {
  MLList list;
  PushMLName(list, "A", NullKey);
  ASSERT_TRUE(PopDiscardMLNode(list));
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.cursor, nullptr);
  EXPECT_FALSE(PopDiscardMLNode(list));
}

TEST(MLList, PopMovesACursorOnTheRemovedNodeToTheNewFirst) {
  MLList list;
  AddMLName(list, "A", NullKey);
  AddMLName(list, "B", NullKey);
  ResetList(list);
  PopDiscardMLNode(list);
  EXPECT_EQ(list.cursor, list.first);
  EXPECT_EQ(list.first->name, "B");
  EXPECT_EQ(list.first->prev, nullptr);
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

TEST(MLList, FreeAndDiscardOnEmptyListLeaveItEmpty) {
  MLList list;
  FreeList(list);
  DiscardList(list);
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

TEST(MLList, IndexedFindFollowsListOrderThroughPushesAndPops) {
  MLList list(MLList::Lookup::Indexed);
  AddMLName(list, "A", ModKey{{1, 0, 0}});
  AddMLName(list, "B", NullKey);
  AddMLName(list, "A", ModKey{{2, 0, 0}});
  EXPECT_EQ(list.Find("A")->key.w[0], 1);
  EXPECT_EQ(list.Find("a"), nullptr);  // letter case counts
  PushMLName(list, "A", ModKey{{3, 0, 0}});
  EXPECT_EQ(list.Find("A")->key.w[0], 3);
  PopDiscardMLNode(list);
  PopDiscardMLNode(list);
  EXPECT_EQ(list.Find("A")->key.w[0], 2);
  FreeList(list);
  EXPECT_EQ(list.Find("B"), nullptr);
}

TEST(MLList, DiscardReleasesOwnedRecordsOnly) {
  MLList modules(MLList::Lookup::Indexed);
  auto info = std::make_unique<ModuleInfo>();
  info->name = "A";
  AddMLName(info->imports, "SystemRTS", NullKey);
  ModuleInfo* raw = info.get();
  ASSERT_TRUE(AddModuleNode(modules, std::move(info)));
  MLList clients;
  AddMLNode(clients, raw, "A", NullKey);
  EXPECT_EQ(modules.first->info, raw);
  DiscardList(clients);  // refers to the record without owning it
  EXPECT_EQ(raw->imports.size(), 1u);
  DiscardList(modules);
  EXPECT_TRUE(modules.empty());
}

TEST(MLList, LongListsAreReleasedWithoutRecursion) {
  MLList list(MLList::Lookup::Indexed);
  for (int i = 0; i < 300000; ++i) AddMLName(list, std::to_string(i), NullKey);
  EXPECT_EQ(list.size(), 300000u);
  FreeList(list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace quarvel
