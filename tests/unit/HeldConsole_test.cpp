#include "driver/HeldConsole.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarvel {
namespace {

// Writes to the three streams of console, interleaved, with the manipulators
// and the single characters that a run uses.
void WriteRun(HeldConsole& console) {
  console.out() << "banner\n" << std::flush;
  console.err() << "note " << 1 << '\n';
  console.toolNoise() << "as: noise\n";
  console.err() << "as: kept\n";
  console.out() << "Quarvel done " << std::hex << 0x20 << '\n';
}

TEST(HeldConsole, ALinkThatSucceededShowsItsErrorOutputWithoutTheNoise) {
  std::ostringstream out, err;
  HeldConsole console(out, err);
  WriteRun(console);
  EXPECT_EQ(out.str() + err.str(), "") << "nothing before the outcome is known";
  console.Release(true);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "note 1\nas: kept\n");
}

TEST(HeldConsole, AnyOtherRunShowsEverythingInTheOrderWritten) {
  // Both streams into one, as a terminal or 2>&1 shows them.
  std::ostringstream both;
  HeldConsole console(both, both);
  WriteRun(console);
  console.Release(false);
  EXPECT_EQ(both.str(), "banner\nnote 1\nas: noise\nas: kept\nQuarvel done 20\n");
}

}  // namespace
}  // namespace quarvel
