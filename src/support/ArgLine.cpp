#include "support/ArgLine.h"

#include <vector>

#include "support/ArgTemplate.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {

// How many items a start-option word drops: itself, or itself and the next.
int StartOptionCount(std::string_view item) {
  static constexpr std::string_view kDropWord[] = {"CLI", "REXX", "DONOTPROMPT", "DONOTWAIT"};
  static constexpr std::string_view kDropTwo[] = {"STARTPRI", "WAIT"};
  for (const auto word : kDropWord) {
    if (EqualsNoCase(item, word)) return 1;
  }
  for (const auto word : kDropTwo) {
    if (EqualsNoCase(item, word)) return 2;
  }
  return 0;
}

// One item as the parser is to read it. A word NAME=VALUE whose NAME names a
// template item is that keyword with its value, the value quoted as one
// value whatever it holds; an empty VALUE is left empty, so the parser
// rejects it. Every other item, and every item that stands where the
// keyword before it takes its value, is quoted when it needs it, so it
// stays one value.
std::string ArgLineItem(std::string_view item, const std::vector<ItemRule>& rules, bool isValue) {
  const std::size_t equals = item.find('=');
  if (!isValue && equals != std::string_view::npos) {
    const std::string_view name = item.substr(0, equals);
    const bool readableAsName = name.find_first_of(" \t\n\"") == std::string_view::npos;
    if (readableAsName && ItemOfName(rules, name)) {
      const std::string_view value = item.substr(equals + 1);
      return std::string(item.substr(0, equals + 1)) + (value.empty() ? "" : QuoteArgItem(value));
    }
  }
  return QuoteArgItem(item);
}

// Whether the parser takes the item after this one as its value: the item
// is a bare name of a keyword that takes a value.
bool TakesNextAsValue(std::string_view item, const std::vector<ItemRule>& rules) {
  const auto named = ItemOfName(rules, item);
  return named && rules[*named].type != ParamType::BoolParam;
}

}  // namespace

std::string BuildArgLine(std::string_view tmpl, ProgramArgs& args) {
  const std::vector<ItemRule> rules = RulesOfTemplate(tmpl);
  const bool dropStartOptions = args.StartOptions() == StartOptionWords::MaybeInserted;
  std::string line;
  line.reserve(20);
  int pending = 0;
  bool separate = false;
  bool isValue = false;
  for (; args.IsPresent(); args.Next()) {
    if (pending > 0) --pending;
    const std::string_view item = args.Current();
    if (const int drop = dropStartOptions ? StartOptionCount(item) : 0; drop > 0) pending = drop;
    if (pending == 0) {
      if (separate) line.push_back(' ');
      line += ArgLineItem(item, rules, isValue);
      isValue = !isValue && TakesNextAsValue(item, rules);
    }
    separate = true;
  }
  line.push_back('\n');
  return line;
}

}  // namespace support
}  // namespace quarvel
