/*
 * Reports the modules that have at least one client holding a key different from the module's own.
 * HasMismatch picks the modules out of the list, and ClientSection then walks the same client list
 * twice, once for the clients that agree and once for those that do not. With Verbose, the keys of
 * the module and of the mismatching clients are shown as well.
 */
#include "diag/MismatchReport.h"

#include <string>

#include "model/ObjectDirectories.h"

namespace quarvel {
namespace {

// Both labels are 23 characters wide, so the names of the two sections start in the same column.
constexpr std::string_view kMatchingLabel = "   matching clients:   ";
constexpr std::string_view kMismatchingLabel = "   mismatching clients:";
constexpr std::size_t kNamesPerLine = 5;

bool HasMismatch(const ModuleInfo& module) {
  for (const MLNode* c = module.clientmodules.first; c != nullptr; c = c->next()) {
    if (!KeyMatch(c->key, module.key)) return true;
  }
  return false;
}

// One client section: the label, then the names (five to a line, the
// continuation lines indented to the label's width).
void ClientSection(Context& ctx, const ModuleInfo& module, std::string_view label,
                   bool matching) {
  std::string line(label);
  std::size_t count = 0;
  for (const MLNode* c = module.clientmodules.first; c != nullptr; c = c->next()) {
    if (KeyMatch(c->key, module.key) != matching) continue;
    // The break is written before the sixth, eleventh and later such names, so exactly five names
    // leave no empty line behind.
    if (count > 0 && count % kNamesPerLine == 0) line += "\n" + std::string(label.size(), ' ');
    line += " " + c->name;
    if (!matching && ctx.Verbose) line += " " + KeyToHexStr(c->key);
    ++count;
  }
  ctx.out << line << '\n';
}

}  // namespace

void PrintKeyMismatches(Context& ctx, MLHeader modules) {
  ctx.out << "\n---------------------\nModule Key Mismatches\n---------------------\n";
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    if (node->info == nullptr || !HasMismatch(*node->info)) continue;
    const ModuleInfo& module = *node->info;
    ctx.out << module.name;
    if (ctx.Verbose) ctx.out << ' ' << KeyToHexStr(module.key);
    ctx.out << '\n';
    ClientSection(ctx, module, kMatchingLabel, true);
    ClientSection(ctx, module, kMismatchingLabel, false);
    ctx.out << '\n';
  }
  ctx.out << '\n';
}

}  // namespace quarvel
