/*
 * Writes the console lines of discovery while the walk is still running. The walk calls Entered
 * for a module and Met for a problem, and Met picks the message by the kind of problem. Error and
 * warning lines go out at once, whereas hints are queued in the context until the run ends.
 */
#include "driver/DiscoveryConsole.h"

#include <ostream>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/Diagnostics.h"
#include "driver/Hints.h"
#include "driver/Listing.h"
#include "support/Overloaded.h"

namespace quarvel {
inline namespace driver {

void DiscoveryConsole::Entered(const FoundProgram& found, const FoundModule& module) {
  if (options_.verbose) ListModule(ctx_, found, module, options_.verbosePlus);
  HintOtherModuleName(ctx_, found, module);
}

void DiscoveryConsole::Met(const FoundProgram& found, const Problem& problem,
                           std::span<const FoundModule> entered) {
  std::visit(Overloaded{
                 [this](const MissingObject& p) {
                   PrintErr(ctx_, kErrCantOpenObj, p.fileName);
                   // A known reason is written straight to the error output. The hint with the
                   // searched directories is given only when there is none.
                   if (!p.reason.empty()) {
                     ctx_.channels.err << p.fileName << ": " << p.reason << '\n';
                   } else {
                     HintMissingModule(ctx_, options_, p);
                   }
                 },
                 [this](const OutOfMemory&) { PrintErr(ctx_, kErrNoMemory, {}); },
                 [this](const MismatchedImport& p) { PrintErr(ctx_, kErrKeyMismatch, p.module); },
                 [&](const ImportCycle& p) {
                   // The chain is the entered stack as the walk meets the cycle.
                   std::vector<std::string_view> chain;
                   // The stack is read from its newest entry back to the module that closes the
                   // cycle. With Main, A, B, C entered and A met again, the chain is C, B, A, and
                   // Main stays out.
                   for (auto at = entered.rbegin(); at != entered.rend(); ++at) {
                     chain.push_back(found.Name(*at));
                     if (chain.back() == p.module) break;
                   }
                   PrintErrML(ctx_, kWarnMutualImport, chain, p.module, options_.verbose);
                 },
                 // These end the walk; the link stops after it, and says so then.
                 [](const MalformedObject&) {},
                 [](const NoKeyInfo&) {},
             },
             problem);
}

}  // namespace driver
}  // namespace quarvel
