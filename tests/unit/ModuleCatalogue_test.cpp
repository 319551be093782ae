/*
 * Checks that AddImportKey appends entries without sorting them or merging equal names, and that
 * an entry is independent of the caller's variables.
 */
#include "model/ModuleCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

TEST(ImportKeys, ImportsKeepTheOrderTheyWereAddedIn) {
  ImportKeys list;
  AddImportKey(list, "B", NullKey);
  AddImportKey(list, "A", ModKey{{1, 2, 3}});
  AddImportKey(list, "B", NullKey);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "B");
  EXPECT_EQ(list[1].name, "A");
  EXPECT_EQ(list[1].key, (ModKey{{1, 2, 3}}));
  EXPECT_EQ(list[2].name, "B");
}

TEST(ImportKeys, NamesAndKeysAreCopied) {
  ImportKeys list;
  std::string name = "Storage";
  ModKey key{{1, 2, 3}};
  AddImportKey(list, name, key);
  // Both originals change after the call, so an entry that referred to them would show it.
  name = "changed";
  key.w[0] = 9;
  EXPECT_EQ(list.front().name, "Storage");
  EXPECT_EQ(list.front().key, (ModKey{{1, 2, 3}}));
}

}  // namespace
}  // namespace quarvel
