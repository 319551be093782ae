// The command line of quarvel: the banner, the template, and the options
// it gives.
#pragma once

#include <optional>
#include <string_view>

#include "driver/Context.h"
#include "model/LinkOptions.h"
#include "platform/Environment.h"
#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace driver {

inline constexpr std::string_view kBanner = "Quarvel Amiga 0.5 (2.8.2012) OS 4.x Beta";
inline constexpr std::string_view kTemplate =
    "-infil/A,-indir/K,-outdir/K,-stack/K/N,-g=-incldbg/S,-libname/K,-listmap/K,"
    "-listfil/K,-verbose/S,-verbose+/S,-debug/S,-version/S,-help/S";

// The start of a run: the banner.
void BeginRun(Context& ctx);
// The options of the link from the command line of args, which it
// consumes, and the environment env, read once: the object directories
// are made from them here. A line that does not fit the template, or a
// value that cannot be taken, stops the run. None when the line asks for
// the version (-version), which is then written: nothing is linked.
std::optional<LinkOptions> ReadOptions(Context& ctx, ProgramArgs& args, platform::Environment env);

}  // namespace driver
}  // namespace quarvel
