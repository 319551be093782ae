#include "support/Expected.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

Expected<std::string> Answer(bool ok) {
  if (ok) return std::string("value");
  return Error{"a.o", "not an ELF file", 7};
}

TEST(Expected, HoldsAValueOrAnErrorThatSurvivesCopies) {
  const Expected<std::string> value = Answer(true);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "value");
  EXPECT_EQ(value->size(), 5u);

  Expected<std::string> copy = Answer(false);
  const Expected<std::string> failed = copy;
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "a.o: not an ELF file");
  EXPECT_EQ(failed.error().code, 7);
  copy = value;
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, "value");
  EXPECT_EQ((Error{{}, "no file"}.Text()), "no file");
}

// Reaching the side that is not there is a fault of the caller: debug and
// sanitizer builds stop on it at once.
TEST(ExpectedDeathTest, ReachingTheMissingSideAbortsInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the checks are debug builds' own";
#else
  EXPECT_DEATH(static_cast<void>(*Answer(false)), "the value of an Expected that holds an error");
  EXPECT_DEATH(static_cast<void>(Answer(false)->size()), "the value of an Expected");
  EXPECT_DEATH(static_cast<void>(Answer(true).error()), "the error of an Expected that holds");
  const Expected<void> done;
  EXPECT_DEATH(static_cast<void>(done.error()), "the error of an Expected that holds none");
#endif
}

}  // namespace
}  // namespace quarvel
