/*
 * Runs a table of made-up walk results through VerdictOf and checks what is to happen next,
 * whether mismatches are to be reported, and which problem stopped the walk. No file is read,
 * since a case is just a list of problems and two flags.
 */
#include "driver/DiscoveryVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

// The verdict follows the value alone: the problems met, whether the walk
// stopped, whether an interrupt ended it.
TEST(DiscoveryVerdict, ComesFromTheProblemsAndTheEndOfTheWalk) {
  using Next = DiscoveryVerdict::Next;
  const Problem cycle = ImportCycle{"Y", "X"};
  const Problem mismatch = MismatchedImport{"B", NullKey, "P", NullKey};
  const Problem missing = MissingObject{"Gone", "Gone.o", "", "P"};
  const Problem noKey = NoKeyInfo{"P", "P.o"};
  struct Case {
    std::string what;
    std::vector<Problem> problems;
    bool stopped, interrupted;
    Next next;
    // True only where the link ends with a mismatch among the problems; a stop or an interrupt
    // gives false even when one was met.
    bool mismatches;
  };
  const std::vector<Case> cases = {
      {"no problem", {}, false, false, Next::Link, false},
      {"a cycle is a warning", {cycle, cycle}, false, false, Next::Link, false},
      {"a mismatch ends the link with its report",
       {cycle, mismatch},
       false,
       false,
       Next::EndLink,
       true},
      {"a missing module the walk went past", {missing}, false, false, Next::EndLink, false},
      {"the walk stopped at its last problem", {mismatch, noKey}, true, false, Next::Stop, false},
      {"an interrupt before all else", {mismatch, missing}, true, true, Next::Interrupted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FoundProgram found;
    found.problems = c.problems;
    found.stopped = c.stopped;
    found.interrupted = c.interrupted;
    const DiscoveryVerdict verdict = VerdictOf(found);
    EXPECT_EQ(verdict.next, c.next);
    EXPECT_EQ(verdict.mismatches, c.mismatches);
    // Compared by address: the verdict points into found.problems, so found has to outlive it.
    EXPECT_EQ(verdict.stop, c.next == Next::Stop ? &found.problems.back() : nullptr);
  }
}

}  // namespace
}  // namespace quarvel
