#include "support/ArgLine.h"

#include <optional>
#include <vector>

#include "support/ArgLineParser.h"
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

// The argument line and, when the parser takes the item after its last as
// a value, the template item whose value that is.
struct BuiltLine {
  std::string line;
  std::optional<std::size_t> valueOf;
};

BuiltLine BuildLine(const std::vector<ItemRule>& rules, ProgramArgs& args) {
  const bool dropStartOptions = args.StartOptions() == StartOptionWords::MaybeInserted;
  BuiltLine built;
  std::string& line = built.line;
  line.reserve(20);
  int pending = 0;
  bool separate = false;
  for (; args.IsPresent(); args.Next()) {
    if (pending > 0) --pending;
    const std::string_view item = args.Current();
    if (const int drop = dropStartOptions ? StartOptionCount(item) : 0; drop > 0) pending = drop;
    if (pending == 0) {
      if (separate) line.push_back(' ');
      line += ArgLineItem(item, rules, built.valueOf.has_value());
      built.valueOf =
          !built.valueOf && TakesNextAsValue(item, rules) ? ItemOfName(rules, item) : std::nullopt;
    }
    separate = true;
  }
  line.push_back('\n');
  return built;
}

// The template item that the item left out would have given a value to:
// its own name (NAME=VALUE, or a keyword that passed the text's limit), the
// keyword before it, or the first item that takes it by position after
// what the line gives. None when it would fit no item.
std::optional<std::size_t> ItemOfCut(std::vector<ItemRule> rules, const BuiltLine& built,
                                     std::string_view cut) {
  if (const std::size_t equals = cut.find('=');
      equals != std::string_view::npos && !built.valueOf) {
    if (const auto item = ItemOfName(rules, cut.substr(0, equals))) return item;
  }
  if (built.valueOf) return built.valueOf;
  if (const auto item = ItemOfName(rules, cut)) return item;
  for (ItemRule& rule : rules) rule.required = false;
  const Expected<std::vector<ArgSlot>> slots = ReadArgLine(built.line, rules);
  if (!slots) {
    ConsumeError(slots);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].TakesPositional() && (rules[i].multi || !(*slots)[i].filled)) return i;
  }
  return std::nullopt;
}

// An item as a refusal quotes it: its start, when it is long.
std::string Quoted(std::string_view item) {
  constexpr std::size_t kShown = 40;
  return "'" + std::string(item.substr(0, kShown)) + (item.size() > kShown ? "...'" : "'");
}

Error CutRefusal(const std::vector<ItemRule>& rules, const BuiltLine& built, const ArgsCut& cut) {
  const std::optional<std::size_t> item = ItemOfCut(rules, built, cut.item);
  const bool byLength = cut.limit == ArgsCut::Limit::Item;
  const std::string length = std::to_string(cut.length);
  const std::string tooLong = byLength ? " characters" : " characters long";
  std::string message;
  if (!item) {
    message = Quoted(cut.item) + (byLength ? " is an argument of " : " makes the arguments ");
  } else if (!built.valueOf && ItemOfName(rules, cut.item) == item) {
    message = "'" + rules[*item].names.front() + "' makes the arguments ";
  } else {
    // NAME=VALUE: the value is part of the item that passed the limit.
    const bool inItem = !built.valueOf && cut.item.find('=') != std::string::npos;
    message = "'" + rules[*item].names.front() + "' is given a value " +
              (!byLength ? "that makes the arguments "
               : inItem  ? "in an argument of "
                         : "of ");
  }
  message += length + tooLong + ", more than the " + std::to_string(cut.Maximum()) +
             (byLength ? " an argument may have" : " they may have together");
  return Error{"", std::move(message)};
}

}  // namespace

std::string BuildArgLine(std::string_view tmpl, ProgramArgs& args) {
  return BuildLine(RulesOfTemplate(tmpl), args).line;
}

Expected<std::string> ArgLineOf(std::string_view tmpl, ProgramArgs& args) {
  const std::vector<ItemRule> rules = RulesOfTemplate(tmpl);
  BuiltLine built = BuildLine(rules, args);
  if (const std::optional<ArgsCut>& cut = args.Cut()) return CutRefusal(rules, built, *cut);
  return std::move(built.line);
}

}  // namespace support
}  // namespace quarvel
