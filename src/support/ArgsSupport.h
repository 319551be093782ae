// The parameter array of a command line: the argument line read against a
// template (support/ArgTemplate.h, support/ArgLineParser.h) into one typed
// entry per template item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ArgLineParser.h"
#include "support/ArgTemplate.h"
#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace support {

// An entry starts not given, its number 0, its switch off and without a
// string.
struct ParamEntry {
  ParamType type = ParamType::StrParam;
  bool given = false;
  std::int32_t num = 0;            // NumParam
  bool flag = false;               // BoolParam
  std::optional<std::string> str;  // StrParam: none until first filled
};

using ParamsArray = std::vector<ParamEntry>;

inline constexpr std::size_t kMaxStringValue = 10000;

// Why GetParams refused: the line broke a rule of the template, or the
// array was not made from the template (a fault of the caller, on which a
// front end stops at kAtGetParams).
enum class ArgsFault { kRefusedLine = 1, kNotOfTemplate };
inline constexpr std::string_view kAtGetParams = "ArgsSupport.GetParams";

// One entry for each item of tmpl, of its type; the error "a template of
// no items" or "a template of more than 10000 items" for a template
// without items or with more than kMaxTemplateItems.
Expected<ParamsArray> AllocParamsArray(std::string_view tmpl);

// Parses argLine (a line feed is appended when missing) against tmpl; the
// error of ReadArgLine (support/ArgLineParser.h), which says why, when the
// line is rejected, its code kRefusedLine.
// Every given flag is reset first; a value changes only when its item is
// supplied: a single string is cut to kMaxStringValue characters, and the
// values of a "/M" item are appended to its string, each in double quotes,
// separated by one blank. The error "GetParams:ptype mismatch", its code
// kNotOfTemplate, when params was not made from tmpl, and "ALLOCATE(argarray)
// FAIL in GetParams" when tmpl has more than kMaxTemplateItems items.
Expected<void> GetParams(std::string argLine, std::string_view tmpl, ParamsArray& params);

// GetParams on the argument line that the run's items make (BuildArgLine);
// a line whose items a limit ended is refused for it (ArgLineOf), whatever
// the items before it give.
Expected<void> ProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params);

}  // namespace support
}  // namespace quarvel
