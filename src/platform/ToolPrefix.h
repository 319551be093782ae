// The prefix put in front of "as" and "ld" when QUARVEL_TOOLPREFIX does not
// name one: that of a cross assembler the run would start.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {
inline namespace platform {

// QUARVEL_TOOLPREFIX when set (variable, nullptr when not), else the first
// of ppc-amigaos- and powerpc-linux-gnu- whose assembler FindExecutable
// finds on searchPath, else ppc-amigaos-.
std::string ToolPrefixOf(const char* variable, std::string_view searchPath);

}  // namespace platform
}  // namespace quarvel
