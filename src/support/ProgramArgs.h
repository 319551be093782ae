// The argument items of the running process. On the host they are the argv
// items after the program name; an item that is empty or holds a blank, a
// tab, a line feed, a double quote, "=" or a "*" is handed on quoted, with
// the "*" escapes of the item syntax, so that each argv item stays one value.
//
// Limits, as the item reader applies them: an item of more than
// kMaxArgItem characters ends the items (it and every item after it are
// left out, as when the reader reports an error), and so does the item with
// which the argument text (the handed-on items joined by single blanks)
// would pass kMaxArgText characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

inline constexpr std::size_t kMaxArgItem = 200;
inline constexpr std::size_t kMaxArgText = 10000;

// Replaces the items; the first becomes current.
void SetProgramArgs(int argc, const char* const* argv);
void SetProgramArgs(const std::vector<std::string>& items);  // argv items, for tests

// The current item as the parser sees it (quoted where needed).
std::string_view CurrentArg();
bool IsArgPresent();
void NextArg();

// Quotes one argv item for the argument line when it needs it.
std::string QuoteArgItem(std::string_view item);

}  // namespace quarvel
