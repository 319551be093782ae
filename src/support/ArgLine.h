// The argument line of a run: the process's argument items joined into the
// one line that the template's reader takes.
#pragma once

#include <string>
#include <string_view>

#include "support/Expected.h"
#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace support {

// The argument line built from the run's argument items for tmpl: the items
// joined by single blanks, ending in a line feed; each item stays one
// value, except that NAME=VALUE with a NAME of tmpl stays that keyword with
// VALUE as its value. Start-option words are left out when the argument
// source may hold them. Consumes the items.
std::string BuildArgLine(std::string_view tmpl, ProgramArgs& args);

// The argument line as BuildArgLine makes it, or, when a limit ended the
// items (ProgramArgs::Cut), the refusal of the line, naming the keyword of
// the item left out where there is one (the item's own, that of the
// keyword before it whose value it is, or that of the item its value would
// fill by position) and the limit it passed: "'-outdir' is given a value
// of 250 characters, more than the 200 an argument may have".
Expected<std::string> ArgLineOf(std::string_view tmpl, ProgramArgs& args);

}  // namespace support
}  // namespace quarvel
