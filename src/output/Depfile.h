// The make rule of a linked program, for make's -include and ninja's
// "deps = gcc": the program depends on every object file that the link
// read, and each object has an empty rule of its own, so that make does not
// stop when one of them is deleted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// Whether the rule of target and objects can be written so that make and
// ninja both read it. The error names the first name that cannot be, with
// the character at fault ("'p%q/A.o' cannot be named in a make rule: the
// character '%'"), and no file. It writes nothing, so that a link can be
// refused before its tools run.
Expected<void> DepfileNamesFit(std::string_view target, const std::vector<std::string>& objects);

// The text of the rule, or DepfileNamesFit's error when it cannot be
// written.
Expected<std::string> DepfileText(std::string_view target, const std::vector<std::string>& objects);

// The rule of a target that is being made: it depends on a file below the
// target ("out/Main/unfinished"), which cannot exist while the target is a
// file, and that file has an empty rule, so make takes the target for out
// of date whatever its time until DepfileText's rule replaces this one. The
// error as DepfileText's when the target cannot be named.
Expected<std::string> UnfinishedDepfileText(std::string_view target);

}  // namespace output
}  // namespace quarvel
