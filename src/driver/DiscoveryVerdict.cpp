/*
 * Reduces the walk's findings to one next step, without printing or touching the run's status.
 * Error codes are gathered before the early returns, so an interrupted or stopped walk still
 * reports them.
 */
#include "driver/DiscoveryVerdict.h"

#include <variant>

#include "support/Overloaded.h"

namespace quarvel {
inline namespace driver {

bool IsLinkError(const Problem& problem) { return !std::holds_alternative<ImportCycle>(problem); }

std::optional<ErrCode> ErrorCodeOf(const Problem& problem) {
  return std::visit(
      Overloaded{
          [](const MissingObject&) -> std::optional<ErrCode> { return kErrCantOpenObj; },
          [](const OutOfMemory&) -> std::optional<ErrCode> { return kErrNoMemory; },
          [](const MismatchedImport&) -> std::optional<ErrCode> { return kErrKeyMismatch; },
          [](const auto&) -> std::optional<ErrCode> { return std::nullopt; },
      },
      problem);
}

DiscoveryVerdict VerdictOf(const FoundProgram& found) {
  using Next = DiscoveryVerdict::Next;
  DiscoveryVerdict verdict;
  for (const Problem& problem : found.problems) {
    if (const std::optional<ErrCode> code = ErrorCodeOf(problem)) verdict.errors.push_back(*code);
  }
  if (found.interrupted) {
    verdict.next = Next::Interrupted;
    return verdict;
  }
  if (found.stopped) {
    verdict.next = Next::Stop;
    // Points into found, which must outlive the verdict with its problems unchanged.
    verdict.stop = found.problems.empty() ? nullptr : &found.problems.back();
    return verdict;
  }
  // Import cycles alone leave next at Link; a cycle plus a mismatch gives EndLink with mismatches
  // set.
  for (const Problem& problem : found.problems) {
    if (IsLinkError(problem)) verdict.next = Next::EndLink;
    if (std::holds_alternative<MismatchedImport>(problem)) verdict.mismatches = true;
  }
  return verdict;
}

}  // namespace driver
}  // namespace quarvel
