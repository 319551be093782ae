// What quarvel does after discovery, decided from what was found alone: the
// problems the walk met and whether it stopped. The console lines of the
// problems were written while the walk went (DiscoveryConsole); they do not
// take part in the decision, and record nothing: the errors they showed
// reach the run's status from the verdict.
#pragma once

#include <optional>
#include <vector>

#include "driver/Diagnostics.h"
#include "objinfo/FoundProgram.h"

namespace quarvel {
inline namespace driver {

struct DiscoveryVerdict {
  enum class Next {
    Link,         // no error: the link goes on to its output
    Interrupted,  // an interrupt ended the walk: the run ends as interrupted
    Stop,         // the walk stopped at a problem: the run stops at it
    EndLink,      // errors: nothing more is done for the program module
  };
  Next next = Next::Link;
  // With Stop, the problem that ended the walk (none only when the walk
  // broke its word).
  const Problem* stop = nullptr;
  bool mismatches = false;  // with EndLink, an import of another key was met
  // The code of each error line that the walk's problems printed, in the
  // order met, whatever comes next: what they add to the error status and
  // the return code.
  std::vector<ErrCode> errors;
};

// The code of the error line that the console prints for problem as the
// walk meets it; none for a warning (an import cycle) and for a problem
// that the stop after the walk tells (an object file without key
// information, a malformed one).
std::optional<ErrCode> ErrorCodeOf(const Problem& problem);

// True when a problem is an error of the link (every problem but an import
// cycle, which is a warning).
bool IsLinkError(const Problem& problem);

// The verdict on found: an interrupt first, then the stop of the walk, then
// any error among the problems.
DiscoveryVerdict VerdictOf(const FoundProgram& found);

}  // namespace driver
}  // namespace quarvel
