/*
 * Reads a text of size limits for modules and reports which of them a program exceeds. ReadBudgets
 * stops at the first bad line, and its result goes to the other two functions. UnknownBudget
 * should run before OverBudget, which measures a name that leads to no module against the
 * program's total.
 */
#include "query/Budgets.h"

#include <limits>
#include <unordered_map>

#include "query/ModuleFacts.h"

namespace quarvel::query {
namespace {

constexpr std::string_view kBlanks = " \t\r";

// The words of a line, split at white space.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  // A line of blanks alone gives npos at once and so no words; "\r" counts as a blank, so lines
  // ending in "\r\n" read the same.
  for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    words.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(kBlanks, end);
  }
  return words;
}

// A count of bytes: digits, a "," or "_" only between two of them; none
// when text is no such count or it does not fit.
std::optional<std::uint64_t> Bytes(std::string_view text) {
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // "1,024" passes, while "1,,024", ",5" and "5," fail, since a separator that does not qualify
    // falls through to the digit test.
    const bool separator = (c == ',' || c == '_') && at > 0 && at + 1 < text.size() &&
                           text[at - 1] >= '0' && text[at - 1] <= '9';
    if (separator) continue;
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently: 18446744073709551615
    // still fits, and one more is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (text.empty()) return std::nullopt;
  return value;
}

}  // namespace

Expected<std::vector<Budget>> ReadBudgets(std::string_view text, const std::string& file) {
  std::vector<Budget> budgets;
  // The keys point into text, which outlives this map; the budgets returned hold copies.
  std::unordered_map<std::string_view, std::size_t> lineOf;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Blank and comment lines count too, so the number matches the file.
    ++number;
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    const std::string place = file + ":" + std::to_string(number);
    // A "#" after the two words makes more than two, so a comment needs a line of its own.
    const std::optional<std::uint64_t> bytes = words.size() == 2 ? Bytes(words[1]) : std::nullopt;
    if (!bytes) {
      return Error{place, "'" + std::string(line) +
                              "': a budget is a line NAME BYTES, a module (or (total)) and "
                              "the bytes it may retain"};
    }
    if (const auto [seen, added] = lineOf.emplace(words[0], number); !added) {
      return Error{place, std::string(words[0]) + " has a budget already, on line " +
                              std::to_string(seen->second)};
    }
    budgets.push_back({std::string(words[0]), *bytes, number});
  }
  return budgets;
}

std::optional<Budget> UnknownBudget(const FoundProgram& found, const std::vector<Budget>& budgets) {
  for (const Budget& budget : budgets) {
    if (budget.name != kTotalName && found.ModuleOf(found.Find(budget.name)) == nullptr)
      return budget;
  }
  return std::nullopt;
}

std::vector<std::string> OverBudget(const FoundProgram& found, const ModuleCosts& costs,
                                    const std::vector<Budget>& budgets) {
  const std::uint64_t total = ProgramSizes(costs).Total();
  std::vector<std::string> lines;
  for (const Budget& budget : budgets) {
    const FoundModule* module =
        budget.name == kTotalName ? nullptr : found.ModuleOf(found.Find(budget.name));
    const std::uint64_t bytes = module == nullptr ? total : costs.retained[found.IndexOf(*module)];
    // A module exactly at its budget passes, and the subtraction below cannot wrap: 1500 bytes
    // against 1000 is over by 500.
    if (bytes <= budget.bytes) continue;
    lines.push_back(budget.name + " retains " + Grouped(bytes) + " bytes, over its budget of " +
                    Grouped(budget.bytes) + " by " + Grouped(bytes - budget.bytes));
  }
  return lines;
}

}  // namespace quarvel::query
