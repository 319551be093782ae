// The link sequence for one program module: discovery from the roots, the
// report of what went wrong, the startup source and the assembler, the link
// script and the linker.
#pragma once

#include <string>
#include <string_view>

#include "driver/Context.h"
#include "model/LinkOptions.h"

namespace quarvel {
inline namespace driver {

inline constexpr std::string_view kCompilerId = "Vantu PPC Mod2 v3.2 Compiler (24.6.2012)";

// Links options.program as options ask.
void LinkProgram(Context& ctx, const LinkOptions& options);

}  // namespace driver
}  // namespace quarvel
