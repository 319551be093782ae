/*
 * Reduces the result of the walk to the one step that follows it. A Stop verdict points into the
 * problem list of found, so found must outlive it unchanged.
 */
#include "driver/DiscoveryVerdict.h"

#include <variant>

namespace quarvel {
inline namespace driver {

bool IsLinkError(const Problem& problem) { return !std::holds_alternative<ImportCycle>(problem); }

DiscoveryVerdict VerdictOf(const FoundProgram& found) {
  using Next = DiscoveryVerdict::Next;
  if (found.interrupted) return {.next = Next::Interrupted};
  if (found.stopped)
    return {.next = Next::Stop, .stop = found.problems.empty() ? nullptr : &found.problems.back()};
  DiscoveryVerdict verdict;
  // The loop runs to the end because a mismatch may follow the first error.
  for (const Problem& problem : found.problems) {
    if (IsLinkError(problem)) verdict.next = Next::EndLink;
    if (std::holds_alternative<MismatchedImport>(problem)) verdict.mismatches = true;
  }
  return verdict;
}

}  // namespace driver
}  // namespace quarvel
