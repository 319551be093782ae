// The reader of saved json documents, and the diff and budgets over what
// it reads, on arbitrary text: a document either reads into a state or is
// refused with a message naming the file; a state compared with itself
// changes nothing, and the diff's JSON is valid JSON. The same text read as
// a budget file either reads or is refused with the line at fault.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Require.h"
#include "query/Budgets.h"
#include "query/ProgramDiff.h"
#include "query/ProgramState.h"

namespace {

using namespace quarvel;
using namespace quarvel::query;
using fuzz::Require;

void CheckDocument(std::string_view text) {
  const Expected<ProgramState> state = ReadProgramDocument(text, "old.json");
  if (!state) {
    Require(state.error().file == "old.json" && !state.error().message.empty(),
            "a refused document is named with a reason");
    return;
  }
  Require(state->format >= 1 && state->format <= kJsonFormat, "a format that is read");
  const ProgramDiff same = DiffPrograms(*state, *state, false);
  Require(same.modules.empty() && same.keys.empty(), "a state compared with itself: no change");
  Require(same.mismatches.added.empty() && same.mismatches.gone.empty() &&
              same.cycles.added.empty() && same.missing.gone.empty() && same.shadowed.added.empty(),
          "a state compared with itself: nothing new or gone");
  const ProgramDiff grown = DiffPrograms(ProgramState{}, *state, true);
  for (const ModuleChange& m : grown.modules)
    Require(m.kind == ModuleChange::Kind::Added, "from nothing, every module is added");
  static_cast<void>(DiffText(grown));
  Require(nlohmann::json::accept(DiffJson(grown)), "the diff's JSON is JSON");
}

void CheckBudgets(std::string_view text) {
  const Expected<std::vector<Budget>> budgets = ReadBudgets(text, "budgets");
  if (!budgets) {
    Require(budgets.error().file.starts_with("budgets:"), "a refused budget names its line");
    return;
  }
  for (const Budget& budget : *budgets)
    Require(budget.line >= 1 && !budget.name.empty(), "a budget has a name and a line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckDocument(text);
  CheckBudgets(text);
  return 0;
}
