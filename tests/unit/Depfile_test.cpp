#include "output/Depfile.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(Depfile, OneRuleForTheProgramAndAnEmptyRuleForEachObject) {
  std::string error;
  const auto text = DepfileText("out/My Prog", {"lib/SystemRTS.o", "cost$1.o"}, error);
  ASSERT_TRUE(text) << error;
  EXPECT_EQ(*text,
            "out/My\\ Prog: \\\n lib/SystemRTS.o \\\n cost$$1.o\n"
            "lib/SystemRTS.o:\n"
            "cost$$1.o:\n");
}

TEST(Depfile, ANameNoRuleCanHoldIsRefusedWithTheName) {
  std::string error;
  EXPECT_FALSE(DepfileText("Prog", {"ok.o", "two\nlines.o"}, error));
  EXPECT_NE(error.find("two\nlines.o"), std::string::npos) << error;
}

}  // namespace
}  // namespace quarvel
