#include "diag/Listing.h"

#include <string>

namespace quarvel {

void ListModule(Context& ctx, const ModuleInfo& info, MLHeader imports) {
  if (!ctx.settings.VerbosePlus) {
    ctx.channels.out << info.name << '\n';
    return;
  }
  std::string text = "\n" + info.name + "  " + KeyToHexStr(info.key) + "\n";
  ResetList(imports);
  bool any = false;
  for (MLNode* node = nullptr; ReadList(imports, node);) {
    text += "   " + (node->name.empty() ? std::string("\"\"") : node->name) + "  " +
            KeyToHexStr(node->key) + "\n";
    any = true;
  }
  if (!any) text += "   <No Imports>\n";
  ctx.channels.out << text;
}

}  // namespace quarvel
