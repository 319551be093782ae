// The argument items of the running process. On the host they are the argv
// items after the program name; an item that holds a blank, a double quote,
// "=" or a "*" is handed on quoted, with the "*" escapes of the item syntax,
// so that each argv item stays one value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

void SetProgramArgs(int argc, const char* const* argv);
void SetProgramArgs(std::vector<std::string> items);  // for tests

// The current item as the parser sees it (quoted where needed).
std::string_view CurrentArg();
bool IsArgPresent();
void NextArg();

// Quotes one argv item for the argument line when it needs it.
std::string QuoteArgItem(std::string_view item);

}  // namespace quarvel
