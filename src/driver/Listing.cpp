/*
 * Writes one module's entry to the output channel, either its bare name or a block built up in one
 * string and written at once.
 */
#include "driver/Listing.h"

#include <ostream>
#include <string>

namespace quarvel {
inline namespace driver {

void ListModule(Context& ctx, const FoundProgram& found, const FoundModule& module,
                bool withImports) {
  const std::string name(found.Name(module));
  if (!withImports) {
    ctx.channels.out << name << '\n';
    return;
  }
  std::string text = "\n" + name + "  " + KeyToHexStr(module.key) + "\n";
  for (const FoundImport& import : found.ImportsOf(module)) {
    const std::string_view imported = found.Name(import);
    // An import with an empty name shows as a pair of quotes, so its key still follows something
    // visible.
    text += "   " + (imported.empty() ? std::string("\"\"") : std::string(imported)) + "  " +
            KeyToHexStr(import.expected) + "\n";
  }
  if (module.importCount == 0) text += "   <No Imports>\n";
  ctx.channels.out << text;
}

}  // namespace driver
}  // namespace quarvel
