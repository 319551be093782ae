// Names as other programs' inputs read them. Module names come from object
// files and may hold any byte, so each writer here has a reader that undoes
// it exactly; a name that a format cannot hold is refused, never mangled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace support {

// A Graphviz label, without its enclosing double quotes: '"' and '\' are
// escaped with '\', a line feed becomes "\n", '&' becomes "&amp;", other
// control characters become the entity of their Unicode control picture
// (character 1 is "&#9217;"), and a byte that is not part of valid UTF-8 the
// entity of the Latin-1 character of that value ("&#255;"). Valid UTF-8
// stands as it is. Graphviz shows every entity as its character.
std::string DotLabel(std::string_view text);

// The text of a label that DotLabel wrote; none for text it cannot have
// written.
std::optional<std::string> ReadDotLabel(std::string_view label);

// A file name as one word of a make rule (and of a depfile that ninja
// reads): '$' becomes "$$"; a blank, '#' or ':' gets a '\' in front, and
// the backslashes just before a blank are doubled.
//
// The error, naming no file, for a name that cannot be one word that GNU
// make and ninja's depfile reader both read back as the name: its message
// the character at fault and, where that matters, its place ("the
// character '%'", "the character '~' at its start"). Besides letters, digits and bytes
// from 0x80 on, the name may hold only + , - . / _ ~ ( ) { } @ ] ! and
// '\', and the blank, '#', ':' and '$' that MakeWord escapes. Refused are
// every other character (make reads '%' as a pattern, '=' as an assignment,
// ';' and '|' as parts of the rule, '*', '?' and '[' as wildcards; ninja
// ends a name at '"', '\'', '&', '*', ';', '<', '>', '?', '^', '`', '|', a
// tab or another control character), '~' at the start (make's home
// directory), ')' at the end (make's archive member), '\' before '#', ':'
// or '$' or at the end (the two read its doubling differently), and the
// empty name.
Expected<std::string> MakeWord(std::string_view name);

// The name that MakeWord wrote as word; none for a word it cannot have
// written.
std::optional<std::string> ReadMakeWord(std::string_view word);

// A word as a POSIX shell reads it back, for a command shown to the user:
// as it is when it holds only letters, digits, bytes from 0x80 on and
// . _ / - : @ + ^ , % = (which no shell treats specially), in single quotes
// otherwise, each single quote of it written '\''.
std::string ShellWord(std::string_view word);

}  // namespace support
}  // namespace quarvel
