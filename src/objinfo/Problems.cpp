#include "objinfo/Problems.h"

#include "support/Overloaded.h"

namespace quarvel {
namespace {

constexpr std::string_view kAtMeet = "Discovery.Meet";

}  // namespace

std::optional<Stop> StopFor(const Problem& problem) {
  return std::visit(Overloaded{
                        [](const MissingObject&) {
                          return std::optional(Stop{"OpenElf() FAIL", kAtMeet});
                        },
                        [](const MalformedObject& p) { return std::optional(p.failure.stop); },
                        [](const NoKeyInfo&) {
                          return std::optional(Stop{"M2 Key Info not found in file", kAtMeet});
                        },
                        [](const OutOfMemory&) {
                          return std::optional(Stop{"Quarvel out of memory", kAtMeet});
                        },
                        [](const MismatchedImport&) { return std::optional<Stop>(); },
                        [](const ImportCycle&) { return std::optional<Stop>(); },
                    },
                    problem);
}

}  // namespace quarvel
