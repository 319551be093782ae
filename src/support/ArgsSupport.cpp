#include "support/ArgsSupport.h"

#include <algorithm>
#include <limits>

#include "support/Assertions.h"
#include "support/ProgramArgs.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {

constexpr std::string_view kAtGetParams = "ArgsSupport.GetParams";

// A modifier counts anywhere after the item's first character.
bool HasModifier(std::string_view item, char letter) {
  const char modifier[] = {'/', letter};
  return item.find(std::string_view(modifier, 2), 1) != std::string_view::npos;
}

ParamType TypeOfItem(std::string_view item) {
  if (HasModifier(item, 'N')) return ParamType::NumParam;
  if (HasModifier(item, 'S') || HasModifier(item, 'T')) return ParamType::BoolParam;
  return ParamType::StrParam;
}

ParamFlavor FlavorOfItem(std::string_view item) {
  return HasModifier(item, 'M') ? ParamFlavor::MultiFlavor : ParamFlavor::SingleFlavor;
}

// What of(item) gives for each item of the template, in order.
template <typename Of>
auto MapTemplateItems(std::string_view tmpl, Of of) {
  std::vector<decltype(of(std::string_view()))> results;
  ForEachTemplateItem(tmpl, kAllItems, [&](std::string_view item) {
    results.push_back(of(item));
    return true;
  });
  return results;
}

std::vector<ParamType> TypesOfTemplate(std::string_view tmpl) {
  return MapTemplateItems(tmpl, TypeOfItem);
}

// ---------------------------------------------------------------------------
// The parser of the argument line.

// One template item as the parser applies it.
struct ItemRule {
  std::vector<std::string> names;  // main name and aliases, none empty
  ParamType type = ParamType::StrParam;
  bool multi = false;  // "/M" on a string item
  bool required = false;
  bool keyOnly = false;

  bool TakesPositional() const { return !keyOnly && type != ParamType::BoolParam; }
};

ItemRule RuleOfItem(std::string_view item) {
  ItemRule rule;
  rule.type = TypeOfItem(item);
  rule.multi = rule.type == ParamType::StrParam && FlavorOfItem(item) == ParamFlavor::MultiFlavor;
  rule.required = HasModifier(item, 'A');
  rule.keyOnly = HasModifier(item, 'K');
  const std::string_view names = item.substr(0, item.find('/'));
  std::size_t pos = 0;
  for (std::string name;;) {
    dNextToken(names, "=", name, pos);
    if (name.empty()) break;
    rule.names.push_back(name);
  }
  return rule;
}

std::vector<ItemRule> RulesOfTemplate(std::string_view tmpl) {
  return MapTemplateItems(tmpl, RuleOfItem);
}

// What the parser gives for one item: nothing (filled false), a number, a
// switch mark (filled alone), a text, or the list of texts of a "/M" item.
struct Slot {
  bool filled = false;
  std::int32_t number = 0;
  std::vector<std::string> texts;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The item that one of its names (main name or alias) names, case ignored.
std::optional<std::size_t> ItemOfName(const std::vector<ItemRule>& rules, std::string_view word) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    for (const std::string& name : rules[i].names) {
      if (EqualsNoCase(name, word)) return i;
    }
  }
  return std::nullopt;
}

// A decimal integer with an optional sign, nothing else, in 32-bit range.
std::optional<std::int32_t> DecimalNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

class ArgLineParser {
 public:
  ArgLineParser(std::string_view line, std::vector<ItemRule> rules)
      : line_(line.substr(0, line.find('\n'))), rules_(std::move(rules)), slots_(rules_.size()) {}

  std::optional<std::vector<Slot>> Run() {
    while (SkipBlanks()) {
      if (!TakeItem()) return std::nullopt;
    }
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      if (rules_[i].required && !slots_[i].filled) {
        Refuse(RuleName(i), "is required and not given");
        return std::nullopt;
      }
    }
    return std::move(slots_);
  }

  // After Run answered none: the item that broke a rule.
  const ArgLineFault& Fault() const { return fault_; }

 private:
  // How the fault names the template's item i: its main name, or its place
  // for an item without a name (a template may hold one).
  std::string RuleName(std::size_t i) const {
    if (!rules_[i].names.empty()) return rules_[i].names.front();
    return "item " + std::to_string(i + 1) + " of the template";
  }

  // True when an item follows.
  bool SkipBlanks() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_ < line_.size();
  }

  bool TakeItem() {
    if (line_[pos_] == '"') {
      const auto value = ReadQuoted();
      return value && TakePositional(*value);
    }
    const std::size_t start = pos_;
    const std::string_view word = ReadWord();
    word_ = word;
    if (const auto item = ItemNamed(word)) return TakeNamed(*item, ValueAt::NextItem);
    const std::size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
      if (const auto item = ItemNamed(word.substr(0, equals))) {
        pos_ = start + equals + 1;  // the value starts right after the "="
        return TakeNamed(*item, ValueAt::AfterEquals);
      }
    }
    return TakePositional(std::string(word));
  }

  // Where the value of a named item is: the next item, or right after the
  // "=" that follows the name.
  enum class ValueAt { NextItem, AfterEquals };

  bool TakeNamed(std::size_t item, ValueAt at) {
    const bool afterEquals = at == ValueAt::AfterEquals;
    if (rules_[item].type == ParamType::BoolParam) {
      if (afterEquals) return Refuse(word_, "is a switch, which takes no value");
      slots_[item].filled = true;
      return true;
    }
    if (afterEquals) {
      if (pos_ >= line_.size() || IsBlank(line_[pos_])) return Refuse(word_, "needs a value");
    } else if (!SkipBlanks()) {
      return Refuse(word_, "needs a value");  // the name is the last item
    }
    const std::string name = word_;
    const auto value = ReadValue();
    if (!value) return false;
    word_ = name;  // a second value is told at the name
    return Fill(item, *value);
  }

  bool TakePositional(std::string value) {
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      if (rules_[i].TakesPositional() && (rules_[i].multi || !slots_[i].filled))
        return Fill(i, std::move(value));
    }
    return Refuse(value, "is a value that no item of the template takes any more");
  }

  bool Fill(std::size_t item, std::string value) {
    const ItemRule& rule = rules_[item];
    Slot& slot = slots_[item];
    if (rule.multi) {
      if (slot.texts.size() >= kMaxMultiValues) return Refuse(value, "is one value too many");
    } else if (slot.filled) {
      return Refuse(word_, "is given a second time");
    }
    if (rule.type == ParamType::NumParam) {
      const auto number = DecimalNumber(value);
      if (!number) return Refuse(value, "is no whole number in the signed 32-bit range");
      slot.number = *number;
    } else {
      slot.texts.push_back(std::move(value));
    }
    slot.filled = true;
    return true;
  }

  std::optional<std::string> ReadValue() {
    if (line_[pos_] == '"') return ReadQuoted();
    return std::string(ReadWord());
  }

  std::string_view ReadWord() {
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // At the opening quote; none when the closing quote is missing.
  std::optional<std::string> ReadQuoted() {
    std::string text;
    word_ = line_.substr(pos_);
    ++pos_;
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') return text;
      if (c == '*') {
        if (pos_ >= line_.size()) break;
        c = line_[pos_++];
        if (c == 'N' || c == 'n') c = '\n';
        if (c == 'E' || c == 'e') c = '\x1b';
      }
      text.push_back(c);
    }
    Refuse(word_, "has no closing quote");
    return std::nullopt;
  }

  std::optional<std::size_t> ItemNamed(std::string_view word) const {
    return ItemOfName(rules_, word);
  }

  bool Refuse(std::string_view item, std::string_view problem) {
    fault_ = {std::string(item), std::string(problem)};
    return false;
  }

  std::string_view line_;
  std::size_t pos_ = 0;
  std::vector<ItemRule> rules_;
  std::vector<Slot> slots_;
  std::string word_;  // the item being taken, as it stands on the line
  ArgLineFault fault_;
};

// A "/M" value list as one text: each value in double quotes, separated by
// one blank, appended to what the string holds.
void AppendQuotedList(std::string& str, const std::vector<std::string>& texts) {
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) str.push_back(' ');
    str.push_back('"');
    str += texts[k];
    str.push_back('"');
  }
}

void TakeString(std::string_view tmpl, std::size_t i, const Slot& slot, ParamEntry& entry) {
  if (ParamFlavorFromTemplate(tmpl, i) == ParamFlavor::SingleFlavor) {
    entry.str = slot.texts.front().substr(0, kMaxStringValue);
    return;
  }
  if (!entry.str) {
    entry.str.emplace();
    entry.str->reserve(40);
  }
  AppendQuotedList(*entry.str, slot.texts);
}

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

void ForEachTemplateItem(std::string_view tmpl, std::ptrdiff_t index,
                         const std::function<bool(std::string_view item)>& action) {
  std::string item;
  item.reserve(80);
  std::size_t pos = 0;
  for (std::ptrdiff_t count = 0;; ++count) {
    dNextToken(tmpl, ",", item, pos);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.empty()) return;
    if ((count == index || index == kAllItems) && !action(item)) return;
  }
}

std::size_t ParamCountFromTemplate(std::string_view tmpl) {
  std::size_t count = 0;
  ForEachTemplateItem(tmpl, kAllItems, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

ParamType ParamTypeFromTemplate(std::string_view tmpl, std::size_t i) {
  ParamType type = ParamType::StrParam;
  bool found = false;
  ForEachTemplateItem(tmpl, static_cast<std::ptrdiff_t>(i), [&](std::string_view item) {
    type = TypeOfItem(item);
    found = true;
    return false;
  });
  Assert(found, "Bad template in ParamTypeFromTemplate", "ArgsSupport.ParamTypeFromTemplate");
  return type;
}

ParamFlavor ParamFlavorFromTemplate(std::string_view tmpl, std::size_t i) {
  ParamFlavor flavor = ParamFlavor::SingleFlavor;
  bool found = false;
  ForEachTemplateItem(tmpl, static_cast<std::ptrdiff_t>(i), [&](std::string_view item) {
    flavor = FlavorOfItem(item);
    found = true;
    return false;
  });
  Assert(found, "Bad template in ParamFlavorFromTemplate", "ArgsSupport.ParamFlavorFromTemplate");
  return flavor;
}

void InitParamEntry(ParamType type, ParamEntry& entry) {
  entry.type = type;
  entry.num = 0;
  entry.flag = false;
  entry.str.reset();
  entry.given = false;
}

void ClrParamEntry(ParamEntry& entry) {
  entry.num = 0;
  entry.flag = false;
  if (entry.str) entry.str->clear();
  entry.given = false;
}

void DisposeParamEntry(ParamEntry& entry) {
  ClrParamEntry(entry);
  entry.str.reset();
}

std::optional<ParamsArray> AllocParamsArray(std::string_view tmpl) {
  const std::vector<ParamType> types = TypesOfTemplate(tmpl);
  if (types.empty() || types.size() > kMaxTemplateItems) return std::nullopt;
  ParamsArray params(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) InitParamEntry(types[i], params[i]);
  return params;
}

void DisposeParamsArray(std::string_view tmpl, std::optional<ParamsArray>& params) {
  if (!params) return;
  const std::size_t count = ParamCountFromTemplate(tmpl);
  if (count == 0) return;
  for (std::size_t i = 0; i < std::min(count, params->size()); ++i) DisposeParamEntry((*params)[i]);
  params.reset();
}

bool GetParams(std::string argLine, std::string_view tmpl, ParamsArray& params,
               ArgLineFault* fault) {
  if (argLine.empty() || argLine.back() != '\n') argLine.push_back('\n');
  const std::vector<ParamType> types = TypesOfTemplate(tmpl);
  Assert(types.size() <= kMaxTemplateItems, "ALLOCATE(argarray) FAIL in GetParams", kAtGetParams);
  Assert(types.size() == params.size(), "GetParams:ptype mismatch", kAtGetParams);
  for (std::size_t i = 0; i < types.size(); ++i) {
    Assert(types[i] == params[i].type, "GetParams:ptype mismatch", kAtGetParams);
    params[i].given = false;
  }

  ArgLineParser parser(argLine, RulesOfTemplate(tmpl));
  const auto slots = parser.Run();
  if (!slots) {
    if (fault != nullptr) *fault = parser.Fault();
    return false;
  }

  for (std::size_t i = 0; i < params.size(); ++i) {
    const Slot& slot = (*slots)[i];
    if (!slot.filled) continue;
    ParamEntry& entry = params[i];
    entry.given = true;
    switch (entry.type) {
      case ParamType::NumParam:
        entry.num = slot.number;
        break;
      case ParamType::BoolParam:
        entry.flag = true;
        break;
      case ParamType::StrParam:
        TakeString(tmpl, i, slot, entry);
        break;
    }
  }
  return true;
}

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

bool dProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params,
                 ArgLineFault* fault) {
  return GetParams(BuildArgLine(tmpl, args), tmpl, params, fault);
}

bool ProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params,
                ArgLineFault* fault) {
  return dProcessCLI(tmpl, args, params, fault);
}

}  // namespace support
}  // namespace quarvel
