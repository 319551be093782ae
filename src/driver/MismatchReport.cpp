#include "driver/MismatchReport.h"

#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "objinfo/ImportMeetings.h"

namespace quarvel {
inline namespace driver {
namespace {

// The trailing blanks bring this label to 23 characters, the width of the other one, so the names
// line up in both sections.
constexpr std::string_view kMatchingLabel = "   matching clients:   ";
constexpr std::string_view kMismatchingLabel = "   mismatching clients:";
constexpr std::size_t kNamesPerLine = 5;

// An importer of a module and the key it expects of it.
struct Client {
  NameId importer;
  ModKey expected;
};

enum class Clients { Matching, Mismatching };

// The clients of each module with a mismatching one, by the module's
// place, in the order the walk met them.
std::unordered_map<std::size_t, std::vector<Client>> MismatchedClients(const ProgramView& view) {
  const FoundProgram& found = view.Found();
  std::vector<bool> mismatched(found.modules.size(), false);
  ForEachMeeting(view, [&](const FoundModule&, const FoundImport& import) {
    const FoundModule& module = *found.ModuleOf(import);
    if (!KeyMatch(import.expected, module.key)) mismatched[found.IndexOf(module)] = true;
  });
  std::unordered_map<std::size_t, std::vector<Client>> clients;
  ForEachMeeting(view, [&](const FoundModule& importer, const FoundImport& import) {
    const std::size_t at = found.IndexOf(*found.ModuleOf(import));
    if (mismatched[at]) clients[at].push_back({importer.name, import.expected});
  });
  return clients;
}

// One client section: the label, then the names (five to a line, the
// continuation lines indented to the label's width).
void ClientSection(Context& ctx, const FoundProgram& found, const FoundModule& module,
                   const std::vector<Client>& clients, Clients which, bool withKeys) {
  const bool matching = which == Clients::Matching;
  const std::string_view label = matching ? kMatchingLabel : kMismatchingLabel;
  std::string line(label);
  std::size_t count = 0;
  for (const Client& c : clients) {
    // Both sections read the same list, and this test keeps the half that belongs to the one being
    // printed.
    if (KeyMatch(c.expected, module.key) != matching) continue;
    // The sixth name has count 5 and starts a new line, so 12 names take lines of 5, 5 and 2. The
    // test for count > 0 keeps the first name beside the label.
    if (count > 0 && count % kNamesPerLine == 0) line += "\n" + std::string(label.size(), ' ');
    line += " ";
    line += found.Name(c.importer);
    if (!matching && withKeys) line += " " + KeyToHexStr(c.expected);
    ++count;
  }
  ctx.channels.out << line << '\n';
}

}  // namespace

void PrintKeyMismatches(Context& ctx, const ProgramView& view, bool withKeys) {
  const FoundProgram& found = view.Found();
  ctx.channels.out << "\n---------------------\nModule Key Mismatches\n---------------------\n";
  const auto clients = MismatchedClients(view);
  for (std::size_t at = 0; at < found.modules.size(); ++at) {
    const auto those = clients.find(at);
    if (those == clients.end()) continue;
    const FoundModule& module = found.modules[at];
    ctx.channels.out << found.Name(module);
    if (withKeys) ctx.channels.out << ' ' << KeyToHexStr(module.key);
    ctx.channels.out << '\n';
    ClientSection(ctx, found, module, those->second, Clients::Matching, withKeys);
    ClientSection(ctx, found, module, those->second, Clients::Mismatching, withKeys);
    ctx.channels.out << '\n';
  }
  ctx.channels.out << '\n';
}

}  // namespace driver
}  // namespace quarvel
