/*
 * Feeds hand-made walk results to VerdictOf and compares each field of the verdict. One table
 * holds the cases: problems and two end flags go in, and the next step, the mismatch flag, the
 * errors and the stop pointer come out. The cases rank the outcomes: an interrupt goes before a
 * stop, a stop before the end of the link, and cycles alone let the link go on.
 */
#include "driver/DiscoveryVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

// The verdict follows the value alone: the problems met, whether the walk
// stopped, whether an interrupt ended it; the errors it carries are those
// of the lines the console printed for the problems, whatever comes next.
TEST(DiscoveryVerdict, ComesFromTheProblemsAndTheEndOfTheWalk) {
  using Next = DiscoveryVerdict::Next;
  const Problem cycle = ImportCycle{"Y", "X"};
  const Problem mismatch = MismatchedImport{"B", NullKey, "P", NullKey};
  const Problem missing = MissingObject{"Gone", "Gone.o", "", "P"};
  const Problem noKey = NoKeyInfo{"P", "P.o"};
  const Problem noMemory = OutOfMemory{"P"};
  struct Case {
    std::string what;
    std::vector<Problem> problems;
    bool stopped, interrupted;
    Next next;
    // True only where the mismatch ends the link: a stop or an interrupt leaves it false even with
    // a mismatch among the problems.
    bool mismatches;
    // In the order met, repeats kept: two missing modules give kErrCantOpenObj twice, while a
    // cycle or a NoKeyInfo adds none.
    std::vector<ErrCode> errors;
  };
  const std::vector<Case> cases = {
      {"no problem", {}, false, false, Next::Link, false, {}},
      {"a cycle is a warning", {cycle, cycle}, false, false, Next::Link, false, {}},
      {"a mismatch ends the link with its report",
       {cycle, mismatch},
       false,
       false,
       Next::EndLink,
       true,
       {kErrKeyMismatch}},
      {"a missing module the walk went past",
       {missing, missing},
       false,
       false,
       Next::EndLink,
       false,
       {kErrCantOpenObj, kErrCantOpenObj}},
      {"the walk stopped at its last problem, which the stop tells",
       {mismatch, noKey},
       true,
       false,
       Next::Stop,
       false,
       {kErrKeyMismatch}},
      {"the walk stopped at a missing module",
       {missing},
       true,
       false,
       Next::Stop,
       false,
       {kErrCantOpenObj}},
      {"no memory", {noMemory}, true, false, Next::Stop, false, {kErrNoMemory}},
      {"an interrupt before all else",
       {mismatch, missing},
       true,
       true,
       Next::Interrupted,
       false,
       {kErrKeyMismatch, kErrCantOpenObj}},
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
    EXPECT_EQ(verdict.errors, c.errors);
    // Addresses are compared: the stop points into found.problems, so found must outlive the
    // verdict. back() is evaluated only for Stop, whose cases each have a problem.
    EXPECT_EQ(verdict.stop, c.next == Next::Stop ? &found.problems.back() : nullptr);
  }
}

}  // namespace
}  // namespace quarvel
