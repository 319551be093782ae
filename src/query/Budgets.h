// size --budget: limits on what modules retain, and the program's total,
// read from a file of lines "NAME BYTES".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "query/Costs.h"
#include "support/Expected.h"

namespace quarvel::query {

struct Budget {
  std::string name;  // a module, or kTotalName
  std::uint64_t bytes = 0;
  std::size_t line = 0;  // its line in the file, from 1
};

// The budgets of text, one a line: a name and a count of bytes (its
// digits maybe grouped by "," or "_"), separated by white space; blank
// lines and lines that start with "#" are left out. The error names
// "file:LINE" and says what is wrong with the line: no such form, a count
// too large, or a name given a budget twice.
Expected<std::vector<Budget>> ReadBudgets(std::string_view text, const std::string& file);

// The first budget that names no module of found, if any.
std::optional<Budget> UnknownBudget(const FoundProgram& found, const std::vector<Budget>& budgets);

// A line for each budget that its module's retained bytes (or the whole
// program's bytes) exceed, in the file's order: "Spell retains 349,443
// bytes, over its budget of 340,000 by 9,443". Every budget names a module
// of found.
std::vector<std::string> OverBudget(const FoundProgram& found, const ModuleCosts& costs,
                                    const std::vector<Budget>& budgets);

}  // namespace quarvel::query
