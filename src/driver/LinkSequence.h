// The link sequence for one program module: discovery from the roots, the
// report of what went wrong, the startup source and the assembler, the link
// script and the linker.
#pragma once

#include <string>
#include <string_view>

#include "model/Context.h"

namespace quarvel {
inline namespace driver {

inline constexpr std::string_view kCompilerId = "Vantu PPC Mod2 v3.2 Compiler (24.6.2012)";

void LinkProgram(Context& ctx, std::string name);

}  // namespace driver
}  // namespace quarvel
