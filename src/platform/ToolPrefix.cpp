/*
 * Returns a set variable without checking it, and otherwise tries the candidates in order, looking
 * only for the assembler, such as ppc-amigaos-as, and never for ld; the first candidate is also
 * the fallback.
 */
#include "platform/ToolPrefix.h"

#include "platform/ProgramSearch.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace platform {

std::string ToolPrefixOf(const char* variable, std::string_view searchPath) {
  if (variable != nullptr) return variable;
  constexpr std::string_view kPrefixes[] = {"ppc-amigaos-", "powerpc-linux-gnu-"};
  for (const std::string_view prefix : kPrefixes) {
    Expected<std::string> found = FindExecutable(std::string(prefix) + "as", searchPath);
    if (found) return std::string(prefix);
    ConsumeError(found);
  }
  return std::string(kPrefixes[0]);
}

}  // namespace platform
}  // namespace quarvel
