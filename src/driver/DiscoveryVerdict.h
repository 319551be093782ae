// What quarvel does after discovery, decided from what was found alone: the
// problems the walk met and whether it stopped. The console lines of the
// problems were written while the walk went (DiscoveryConsole); they do not
// take part in the decision.
#pragma once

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
};

// True when a problem is an error of the link (every problem but an import
// cycle, which is a warning).
bool IsLinkError(const Problem& problem);

// The verdict on found: an interrupt first, then the stop of the walk, then
// any error among the problems.
DiscoveryVerdict VerdictOf(const FoundProgram& found);

}  // namespace driver
}  // namespace quarvel
