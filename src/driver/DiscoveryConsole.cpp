#include "driver/DiscoveryConsole.h"

#include <ostream>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/Diagnostics.h"
#include "driver/DiscoveryVerdict.h"
#include "driver/Hints.h"
#include "driver/Listing.h"
#include "support/Overloaded.h"

namespace quarvel {
inline namespace driver {

void DiscoveryConsole::Entered(const FoundProgram& found, const FoundModule& module) {
  if (options_.verbose) ListModule(ctx_, found, module, options_.verbosePlus);
  HintOtherModuleName(ctx_, found, module);
}

// The chain runs from the importer that closes the cycle to the module it
// imports, which the walk reached first: that module's initialisation waits
// for the modules it imports, the importer among them.
void DiscoveryConsole::ExplainCycle(std::span<const std::string_view> chain) {
  if (chain.size() < 2) return;
  const std::string_view importer = chain.front();
  const std::string_view module = chain.back();
  const std::size_t between = chain.size() - 2;
  ctx_.channels.out.flush();
  ctx_.channels.err << importer << "'s initialisation runs before " << module << "'s, although "
                    << importer << " imports " << module << ": the link reached " << module
                    << " first, and " << module << " imports " << importer;
  if (between > 0)
    ctx_.channels.err << " through " << between << (between == 1 ? " other module" : " others");
  ctx_.channels.err << ", so its initialisation waits for " << importer << "'s\n";
}

void DiscoveryConsole::TraceExit(std::string_view name) { DebugExit(ctx_.debug, name); }

void DiscoveryConsole::Met(const FoundProgram& found, const Problem& problem,
                           std::span<const FoundModule> entered) {
  const std::optional<ErrCode> code = ErrorCodeOf(problem);
  std::visit(Overloaded{
                 [&](const MissingObject& p) {
                   PrintErr(ctx_, *code, p.fileName);
                   if (!p.reason.empty()) {
                     ctx_.channels.err << p.fileName << ": " << p.reason << '\n';
                   } else {
                     HintMissingModule(ctx_, options_, p);
                   }
                 },
                 [&](const OutOfMemory&) { PrintErr(ctx_, *code, {}); },
                 [&](const MismatchedImport& p) { PrintErr(ctx_, *code, p.module); },
                 [&](const ImportCycle& p) {
                   // The chain is the entered stack as the walk meets the cycle.
                   std::vector<std::string_view> chain;
                   for (auto at = entered.rbegin(); at != entered.rend(); ++at) {
                     chain.push_back(found.Name(*at));
                     if (chain.back() == p.module) break;
                   }
                   PrintErrML(ctx_, kWarnMutualImport, chain, p.module, options_.verbose);
                   ExplainCycle(chain);
                 },
                 // These end the walk; the link stops after it, and says so then.
                 [](const MalformedObject&) {},
                 [](const NoKeyInfo&) {},
             },
             problem);
}

}  // namespace driver
}  // namespace quarvel
