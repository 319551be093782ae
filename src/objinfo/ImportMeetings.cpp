#include "objinfo/ImportMeetings.h"

#include <cstdint>
#include <vector>

namespace quarvel {
inline namespace objinfo {

void ForEachMeeting(const FoundProgram& found, const MeetingVisitor& visit) {
  // The walk again, on the modules found: each module is entered at its
  // first meeting and met again at every later one that is no cycle.
  enum class Seen : std::uint8_t { Not, Entered, Found };
  std::vector<Seen> seen(found.modules.size(), Seen::Not);
  struct Entered {
    std::size_t module;
    std::uint32_t next;
  };
  std::vector<Entered> stack;
  const auto meet = [&](const FoundModule* importer, const FoundImport* import, NameId name) {
    const FoundModule* module = found.ModuleOf(name);
    if (module == nullptr) return;
    const std::size_t at = found.IndexOf(*module);
    if (seen[at] == Seen::Entered) return;
    if (importer != nullptr) visit(*importer, *import);
    if (seen[at] == Seen::Not) {
      seen[at] = Seen::Entered;
      stack.push_back({at, 0});
    }
  };
  for (const FoundModule& root : found.modules) {
    if (root.enteredFrom != kNoName) continue;
    meet(nullptr, nullptr, root.name);
    while (!stack.empty()) {
      Entered& top = stack.back();
      const FoundModule& module = found.modules[top.module];
      if (top.next == module.importCount) {
        seen[top.module] = Seen::Found;
        stack.pop_back();
        continue;
      }
      const FoundImport& import = found.imports[module.firstImport + top.next++];
      meet(&module, &import, import.module);
    }
  }
}

}  // namespace objinfo
}  // namespace quarvel
