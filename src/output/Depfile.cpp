#include "output/Depfile.h"

#include "support/TextEscapes.h"

namespace quarvel {

std::optional<std::string> DepfileText(std::string_view target,
                                       const std::vector<std::string>& objects,
                                       std::string& error) {
  const auto word = [&](std::string_view name) {
    auto escaped = MakeWord(name);
    if (!escaped) error = "'" + std::string(name) + "' cannot be named in a make rule";
    return escaped;
  };
  const auto program = word(target);
  if (!program) return std::nullopt;
  std::string rule = *program + ":";
  std::string emptyRules;
  for (const std::string& object : objects) {
    const auto prerequisite = word(object);
    if (!prerequisite) return std::nullopt;
    rule += " \\\n " + *prerequisite;
    emptyRules += *prerequisite + ":\n";
  }
  return rule + "\n" + emptyRules;
}

}  // namespace quarvel
