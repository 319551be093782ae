// What quarvel shows of discovery while the walk goes: the listing with
// -verbose, and the error and warning lines of the problems (with their
// hints), each in its place among the listing's lines, and the trace's
// exits of the walk. It only prints: what the link does after the walk, and
// what the error lines add to the run's status, comes from what was found
// (DiscoveryVerdict).
#pragma once

#include <span>
#include <string_view>

#include "driver/Context.h"
#include "model/LinkOptions.h"
#include "objinfo/FindProgram.h"

namespace quarvel {
inline namespace driver {

class DiscoveryConsole : public ProgramObserver {
 public:
  DiscoveryConsole(Context& ctx, const LinkOptions& options) : ctx_(ctx), options_(options) {}

  void Entered(const FoundProgram& found, const FoundModule& module) override;
  void Met(const FoundProgram& found, const Problem& problem,
           std::span<const FoundModule> entered) override;
  // The -debug trace's line at the end of an operation of the walk.
  void TraceExit(std::string_view name);

 private:
  // The line after a mutual-import warning: which initialisation runs
  // first, and why.
  void ExplainCycle(std::span<const std::string_view> chain);

  Context& ctx_;
  const LinkOptions& options_;
};

}  // namespace driver
}  // namespace quarvel
