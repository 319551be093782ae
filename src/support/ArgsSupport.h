// Command-line templates: the argument line parsed against a template in
// the AmigaDOS template notation into one typed entry per template item.
//
// Template: items separated by ","; each item is one or more names separated
// by "=" (main name, then aliases), followed by modifiers "/A" (required),
// "/K" (keyword only), "/N" (decimal number), "/S" and "/T" (switch), "/M"
// (any number of values). Modifier letters are upper case only, as in the
// type and flavor tests below.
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
// The whole line is rejected (GetParams answers false, nothing is printed)
// when a "/A" item is missing, a name has no value, a switch is given a
// value with "=", a "/N" value is not a decimal integer (optional sign) in
// the signed 32-bit range, a quote has no end, a positional value finds no
// item, an item that takes one value is given a second one, or a "/M" item
// is given more than 1000 values. There is no interactive prompt for "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace support {

enum class ParamType : std::uint8_t { NumParam = 0, BoolParam = 1, StrParam = 2 };
enum class ParamFlavor : std::uint8_t { SingleFlavor = 0, MultiFlavor = 1 };

struct ParamEntry {
  ParamType type = ParamType::StrParam;
  bool given = false;
  std::int32_t num = 0;            // NumParam
  bool flag = false;               // BoolParam
  std::optional<std::string> str;  // StrParam: none until first filled
};

using ParamsArray = std::vector<ParamEntry>;

inline constexpr std::size_t kMaxTemplateItems = 10000;
inline constexpr std::size_t kMaxStringValue = 10000;
inline constexpr std::size_t kMaxMultiValues = 1000;

// Index that makes ForEachTemplateItem visit every item.
inline constexpr std::ptrdiff_t kAllItems = -1;

// Calls action on template item index (or on every item for kAllItems) in
// template order, until it answers false. Runs of commas count as one
// separator, trailing blanks are cut, and an item that is then empty ends
// the list.
void ForEachTemplateItem(std::string_view tmpl, std::ptrdiff_t index,
                         const std::function<bool(std::string_view item)>& action);

std::size_t ParamCountFromTemplate(std::string_view tmpl);
// Both halt when the template has no item i.
ParamType ParamTypeFromTemplate(std::string_view tmpl, std::size_t i);
ParamFlavor ParamFlavorFromTemplate(std::string_view tmpl, std::size_t i);

void InitParamEntry(ParamType type, ParamEntry& entry);
void ClrParamEntry(ParamEntry& entry);
void DisposeParamEntry(ParamEntry& entry);

// None for a template without items or with more than kMaxTemplateItems.
std::optional<ParamsArray> AllocParamsArray(std::string_view tmpl);
void DisposeParamsArray(std::string_view tmpl, std::optional<ParamsArray>& params);

// The rule that a rejected line broke: the item at fault as it stands on the
// line (a quoted one from its quote on), or for a missing "/A" item its
// main name, and what is wrong with it ("is given a second time").
struct ArgLineFault {
  std::string item;
  std::string problem;
};

// Parses argLine (a line feed is appended when missing) against tmpl;
// true when the line was accepted, otherwise *fault (when given) tells why.
// Every given flag is reset first; a value changes only when its item is
// supplied. Halts with "GetParams:ptype mismatch" when params was not made
// from tmpl.
bool GetParams(std::string argLine, std::string_view tmpl, ParamsArray& params,
               ArgLineFault* fault = nullptr);

// The argument line built from the run's argument items for tmpl: the items joined by single
// blanks, ending in a line feed; each item stays one value, except that NAME=VALUE with a NAME of
// tmpl stays that keyword with VALUE as its value. Start-option words are left out when the
// argument source may hold them. Consumes the items.
std::string BuildArgLine(std::string_view tmpl, ProgramArgs& args);
bool dProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params,
                 ArgLineFault* fault = nullptr);
bool ProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params,
                ArgLineFault* fault = nullptr);

}  // namespace support
}  // namespace quarvel
