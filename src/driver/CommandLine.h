// The command line of quarvel: the banner, the template, and the settings
// it gives.
#pragma once

#include <string_view>

#include "model/Context.h"
#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace driver {

inline constexpr std::string_view kBanner = "Quarvel Amiga 0.5 (2.8.2012) OS 4.x Beta";
inline constexpr std::string_view kTemplate =
    "-infil/A,-indir/K,-outdir/K,-stack/K/N,-g=-incldbg/S,-libname/K,-listmap/K,"
    "-listfil/K,-verbose/S,-verbose+/S,-debug/S,-version/S,-help/S";

// The settings at their defaults, and the banner.
void InitSettings(Context& ctx);
// The settings from the command line of args, which it consumes; a line
// that does not fit the template, or a value that cannot be taken, stops
// the run.
void ProcessArgs(Context& ctx, ProgramArgs& args);

}  // namespace driver
}  // namespace quarvel
