// What quarvel shows of discovery while the walk goes: the listing with
// -verbose, and the error and warning lines of the problems (with their
// hints), each in its place among the listing's lines. It decides nothing:
// what the link does after the walk comes from what was found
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

 private:
  // The line after a mutual-import warning: which initialisation runs
  // first, and why.
  void ExplainCycle(std::span<const std::string_view> chain);

  Context& ctx_;
  const LinkOptions& options_;
};

}  // namespace driver
}  // namespace quarvel
