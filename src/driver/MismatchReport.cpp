#include "diag/MismatchReport.h"

#include <string>

#include "model/ObjectDirectories.h"

namespace quarvel {
namespace {

constexpr std::string_view kMatchingLabel = "   matching clients:   ";
constexpr std::string_view kMismatchingLabel = "   mismatching clients:";
constexpr std::size_t kNamesPerLine = 5;

bool HasMismatch(const ModuleInfo& module) {
  for (const MLNode* c = module.clientmodules.first; c != nullptr; c = c->next()) {
    if (!KeyMatch(c->key, module.key)) return true;
  }
  return false;
}

enum class Clients { Matching, Mismatching };

// One client section: the label, then the names (five to a line, the
// continuation lines indented to the label's width).
void ClientSection(Context& ctx, const ModuleInfo& module, Clients clients) {
  const bool matching = clients == Clients::Matching;
  const std::string_view label = matching ? kMatchingLabel : kMismatchingLabel;
  std::string line(label);
  std::size_t count = 0;
  for (const MLNode* c = module.clientmodules.first; c != nullptr; c = c->next()) {
    if (KeyMatch(c->key, module.key) != matching) continue;
    if (count > 0 && count % kNamesPerLine == 0) line += "\n" + std::string(label.size(), ' ');
    line += " " + c->name;
    if (!matching && ctx.settings.Verbose) line += " " + KeyToHexStr(c->key);
    ++count;
  }
  ctx.channels.out << line << '\n';
}

}  // namespace

void PrintKeyMismatches(Context& ctx, MLHeader modules) {
  ctx.channels.out << "\n---------------------\nModule Key Mismatches\n---------------------\n";
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    if (node->info == nullptr || !HasMismatch(*node->info)) continue;
    const ModuleInfo& module = *node->info;
    ctx.channels.out << module.name;
    if (ctx.settings.Verbose) ctx.channels.out << ' ' << KeyToHexStr(module.key);
    ctx.channels.out << '\n';
    ClientSection(ctx, module, Clients::Matching);
    ClientSection(ctx, module, Clients::Mismatching);
    ctx.channels.out << '\n';
  }
  ctx.channels.out << '\n';
}

}  // namespace quarvel
