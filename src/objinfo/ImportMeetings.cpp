#include "objinfo/ImportMeetings.h"

#include <cstdint>
#include <vector>

namespace quarvel {
inline namespace objinfo {

void ForEachMeeting(const ProgramView& view, const MeetingVisitor& visit) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  // The walk again, on the modules found: each module is entered at its
  // first meeting and met again at every later one that is no cycle.
  enum class Seen : std::uint8_t { Not, Entered, Found };
  std::vector<Seen> seen(found.modules.size(), Seen::Not);
  struct Entered {
    std::uint32_t module;
    std::uint32_t next;
  };
  std::vector<Entered> stack;
  const auto meet = [&](std::uint32_t at) {
    if (seen[at] == Seen::Not) {
      seen[at] = Seen::Entered;
      stack.push_back({at, 0});
    }
  };
  for (const std::uint32_t root : graph.Roots()) {
    const FoundModule* module = found.ModuleOf(found.modules[root].name);
    if (module == nullptr || seen[found.IndexOf(*module)] == Seen::Entered) continue;
    meet(static_cast<std::uint32_t>(found.IndexOf(*module)));
    while (!stack.empty()) {
      Entered& top = stack.back();
      const std::span<const std::uint32_t> imports = graph.Imports(top.module);
      if (top.next == imports.size()) {
        seen[top.module] = Seen::Found;
        stack.pop_back();
        continue;
      }
      const std::uint32_t k = top.next++;
      const std::uint32_t at = imports[k];
      if (graph.IsMissing(at) || seen[at] == Seen::Entered) continue;
      visit(found.modules[top.module], found.imports[graph.ImportPlaces(top.module)[k]]);
      meet(at);
    }
  }
}

}  // namespace objinfo
}  // namespace quarvel
