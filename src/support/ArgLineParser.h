// The reader of an argument line against the items of a template.
//
// Argument line: items separated by blanks (space or tab), ending at its
// first line feed. An item in double quotes may hold blanks; inside quotes
// "*" escapes the next character ("*N"/"*n" line feed, "*E"/"*e" escape,
// any other character stands for itself, so "**" is a star and "*\"" a
// quote). A quoted item is always a value, never a keyword. A value follows
// its name after a blank or an "=" (NAME value, NAME=value, NAME="a b"), or
// fills by position the first item in template order that takes positional
// values (neither "/K" nor a switch) and can still take one; a "/M" item can
// always take one more, so it collects the remaining positional values. The
// item after a name is its value even when it looks like a name.
//
// The whole line is rejected when a "/A" item is missing, a name has no
// value, a switch is given a value with "=", a "/N" value is not a decimal
// integer (optional sign) in the signed 32-bit range, a quote has no end, a
// positional value finds no item, an item that takes one value is given a
// second one, or a "/M" item is given more than kMaxMultiValues values.
// There is no interactive prompt for "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ArgTemplate.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace support {

inline constexpr std::size_t kMaxMultiValues = 1000;

// What the line gives for one template item: nothing (filled false), a
// number, a switch mark (filled alone), a text, or the texts of a "/M"
// item in the order given.
struct ArgSlot {
  bool filled = false;
  std::int32_t number = 0;
  std::vector<std::string> texts;
};

// The slots of line (up to its first line feed), one for each of rules.
// The error, naming no file, when the line breaks a rule: its message is
// the item at fault in single quotes as it stands on the line (a quoted
// one from its quote on), or for a missing "/A" item its main name, then
// what is wrong with it ("'-stack' is given a second time").
Expected<std::vector<ArgSlot>> ReadArgLine(std::string_view line, std::vector<ItemRule> rules);

}  // namespace support
}  // namespace quarvel
