/*
 * Writes make rules as text, either for a finished target or for one still being made. Both forms
 * first pass their names through DepfileNamesFit, and only then spell them with MakeWord.
 */
#include "output/Depfile.h"

#include <utility>

#include "support/TextEscapes.h"

namespace quarvel {
inline namespace output {

Expected<void> DepfileNamesFit(std::string_view target, const std::vector<std::string>& objects) {
  const auto fits = [](std::string_view name) -> Expected<void> {
    // The spelled word is dropped here; only whether MakeWord succeeds matters.
    const Expected<std::string> word = MakeWord(name);
    if (word) return {};
    return Error{
        {}, "'" + std::string(name) + "' cannot be named in a make rule: " + word.error().message};
  };
  if (Expected<void> named = fits(target); !named) return named;
  for (const std::string& object : objects) {
    if (Expected<void> named = fits(object); !named) return named;
  }
  return {};
}

Expected<std::string> DepfileText(std::string_view target,
                                  const std::vector<std::string>& objects) {
  // Once this check has passed, the value() calls below have a word to return, as they spell the
  // same names.
  if (Expected<void> fits = DepfileNamesFit(target, objects); !fits) return std::move(fits.error());
  std::string rule = MakeWord(target).value() + ":";
  std::string emptyRules;
  for (const std::string& object : objects) {
    const std::string prerequisite = MakeWord(object).value();
    // For target p and object a/A.o the result is "p:", a backslash and line break, " a/A.o", then
    // "a/A.o:" on its own line.
    rule += " \\\n " + prerequisite;
    emptyRules += prerequisite + ":\n";
  }
  return rule + "\n" + emptyRules;
}

Expected<std::string> UnfinishedDepfileText(std::string_view target) {
  const std::string unfinished = std::string(target) + "/unfinished";
  if (Expected<void> fits = DepfileNamesFit(target, {unfinished}); !fits)
    return std::move(fits.error());
  const std::string prerequisite = MakeWord(unfinished).value();
  return MakeWord(target).value() + ": " + prerequisite + "\n" + prerequisite + ":\n";
}

}  // namespace output
}  // namespace quarvel
