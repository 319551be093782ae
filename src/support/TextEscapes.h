// Names as other programs' inputs read them. Module names come from object
// files and may hold any byte, so each writer here has a reader that undoes
// it exactly; a name that a format cannot hold is refused, never mangled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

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
// reads): '$' becomes "$$"; a blank, tab, '#' or ':' gets a '\' in front,
// and the backslashes just before it are doubled. None for a name that no
// rule can hold: an empty one, one with a line feed, carriage return or
// character 0, and one that ends in '\' (which would join it to what
// follows).
std::optional<std::string> MakeWord(std::string_view name);

// The name that MakeWord wrote as word; none for a word it cannot have
// written.
std::optional<std::string> ReadMakeWord(std::string_view word);

}  // namespace quarvel
