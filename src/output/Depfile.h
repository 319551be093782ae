// The make rule of a linked program, for make's -include and ninja's
// "deps = gcc": the program depends on every object file that the link
// read, and each object has an empty rule of its own, so that make does not
// stop when one of them is deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// The text of the rule; none with error set when a name cannot be written
// in a make rule.
std::optional<std::string> DepfileText(std::string_view target,
                                       const std::vector<std::string>& objects, std::string& error);

}  // namespace quarvel
