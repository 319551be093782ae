#include "output/Depfile.h"

#include <utility>

#include "support/TextEscapes.h"

namespace quarvel {
inline namespace output {

std::optional<std::string> DepfileFault(std::string_view target,
                                        const std::vector<std::string>& objects) {
  const auto fault = [](std::string_view name) -> std::optional<std::string> {
    const auto why = MakeWordFault(name);
    if (!why) return std::nullopt;
    return "'" + std::string(name) + "' cannot be named in a make rule: " + *why;
  };
  if (auto found = fault(target)) return found;
  for (const std::string& object : objects) {
    if (auto found = fault(object)) return found;
  }
  return std::nullopt;
}

Expected<std::string> DepfileText(std::string_view target,
                                  const std::vector<std::string>& objects) {
  if (auto fault = DepfileFault(target, objects)) return Error{{}, std::move(*fault)};
  std::string rule = MakeWord(target).value() + ":";
  std::string emptyRules;
  for (const std::string& object : objects) {
    const std::string prerequisite = MakeWord(object).value();
    rule += " \\\n " + prerequisite;
    emptyRules += prerequisite + ":\n";
  }
  return rule + "\n" + emptyRules;
}

Expected<std::string> UnfinishedDepfileText(std::string_view target) {
  const std::string unfinished = std::string(target) + "/unfinished";
  if (auto fault = DepfileFault(target, {unfinished})) return Error{{}, std::move(*fault)};
  const std::string prerequisite = MakeWord(unfinished).value();
  return MakeWord(target).value() + ": " + prerequisite + "\n" + prerequisite + ":\n";
}

}  // namespace output
}  // namespace quarvel
