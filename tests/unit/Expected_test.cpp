#include "support/Expected.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace quarvel {
namespace {

enum class ReaderFault { kNone, kNotElf = 7 };
enum class WriterFault { kFull = 7 };

Expected<std::string> Answer(bool ok) {
  if (ok) return std::string("value");
  return NumberedError("a.o", ReaderFault::kNotElf, "not an ELF file");
}

// An answer is moved, never copied, so that one of them has the duty to
// look at its error.
static_assert(!std::is_copy_constructible_v<Expected<std::string>> &&
              !std::is_copy_assignable_v<Expected<std::string>>);
static_assert(!std::is_copy_constructible_v<Expected<void>> &&
              std::is_nothrow_move_constructible_v<Expected<void>>);

TEST(Expected, HoldsAValueOrAnErrorThatSurvivesMoves) {
  const Expected<std::string> value = Answer(true);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "value");
  EXPECT_EQ(value->size(), 5u);

  Expected<std::string> moved = Answer(false);
  const Expected<std::string> failed = std::move(moved);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "a.o: not an ELF file");
  EXPECT_EQ(failed.error().CodeAs<ReaderFault>(), ReaderFault::kNotElf);
  moved = Answer(true);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, "value");
  EXPECT_EQ((Error{{}, "no file"}.Text()), "no file");
}

// A code is read only as the enumeration that numbered it, whatever its
// value, and errno is a field of its own.
TEST(Expected, ACodeIsReadOnlyAsTheLayerThatNumberedIt) {
  const Error numbered = NumberedError("a.o", ReaderFault::kNotElf, "not an ELF file");
  EXPECT_EQ(numbered.CodeAs<ReaderFault>(), ReaderFault::kNotElf);
  EXPECT_EQ(numbered.CodeAs<WriterFault>(), std::nullopt);
  EXPECT_EQ(numbered.errnum, 0);
  const Error system = SystemError("b.o", "No such file or directory", 2);
  EXPECT_EQ(system.errnum, 2);
  EXPECT_FALSE(system.code);
  EXPECT_EQ(system.CodeAs<ReaderFault>(), std::nullopt);
  EXPECT_EQ(system.Text(), "b.o: No such file or directory");
}

// Reaching the side that is not there is a fault of the caller, and so is
// an error that no one looks at: the builds the tests run stop on both at
// once, whatever NDEBUG says.
TEST(ExpectedDeathTest, ReachingTheMissingSideAborts) {
#if !QUARVEL_CHECKED_ERRORS
  GTEST_SKIP() << "built without QUARVEL_CHECKED_ERRORS";
#else
  EXPECT_DEATH(static_cast<void>(*Answer(false)), "the value of an Expected that holds an error");
  EXPECT_DEATH(static_cast<void>(Answer(false)->size()), "the value of an Expected");
  EXPECT_DEATH(static_cast<void>(Answer(true).error()), "the error of an Expected that holds");
  const Expected<void> done;
  ASSERT_TRUE(done);
  EXPECT_DEATH(static_cast<void>(done.error()), "the error of an Expected that holds none");
#endif
}

TEST(ExpectedDeathTest, AnErrorThatIsNeverExaminedAborts) {
#if !QUARVEL_CHECKED_ERRORS
  GTEST_SKIP() << "built without QUARVEL_CHECKED_ERRORS";
#else
  // Tested but never read: dropped when it goes out of scope.
  EXPECT_DEATH(
      {
        if (Answer(false)) return;
      },
      "an error that was never examined: a.o: not an ELF file");
  // Assigned over before anyone read it.
  EXPECT_DEATH(
      {
        Expected<std::string> answer = Answer(false);
        answer = Answer(true);
      },
      "an error that was never examined");
  const auto failure = [] { return Expected<void>(Error{{}, "ld: exit status 1"}); };
  EXPECT_DEATH(static_cast<void>(static_cast<bool>(failure())),
               "never examined: ld: exit status 1");
#endif
  // Read once, however it is passed on, it may go.
  Expected<std::string> read = Answer(false);
  EXPECT_EQ(read.error().CodeAs<ReaderFault>(), ReaderFault::kNotElf);
  Expected<std::string> moved = std::move(read);
  read = Answer(true);
  EXPECT_TRUE(read);
}

// A success without a value must be looked at as an error must, and a
// move hands the duty on.
TEST(ExpectedDeathTest, ASuccessThatIsNeverLookedAtAborts) {
#if !QUARVEL_CHECKED_ERRORS
  GTEST_SKIP() << "built without QUARVEL_CHECKED_ERRORS";
#else
  const auto done = [] { return Expected<void>(); };
  EXPECT_DEATH({ const Expected<void> dropped = done(); }, "a success that was never looked at");
  EXPECT_DEATH(
      {
        Expected<void> first = done();
        first = done();
      },
      "a success that was never looked at");
  EXPECT_DEATH(
      {
        Expected<void> first = done();
        const Expected<void> second = std::move(first);
      },
      "a success that was never looked at");
#endif
  Expected<void> first = Expected<void>();
  const Expected<void> second = std::move(first);
  EXPECT_TRUE(second);
  first = Expected<void>();
  EXPECT_TRUE(first);
}

}  // namespace
}  // namespace quarvel
