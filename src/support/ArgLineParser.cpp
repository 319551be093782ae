#include "support/ArgLineParser.h"

#include <limits>
#include <utility>

namespace quarvel {
inline namespace support {
namespace {

// The rule that a rejected line broke: the item at fault and what is wrong
// with it, as ReadArgLine's error tells them.
struct ArgLineFault {
  std::string item;
  std::string problem;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

  std::optional<std::vector<ArgSlot>> Run() {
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
    ArgSlot& slot = slots_[item];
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
  std::vector<ArgSlot> slots_;
  std::string word_;  // the item being taken, as it stands on the line
  ArgLineFault fault_;
};

}  // namespace

Expected<std::vector<ArgSlot>> ReadArgLine(std::string_view line, std::vector<ItemRule> rules) {
  ArgLineParser parser(line, std::move(rules));
  std::optional<std::vector<ArgSlot>> slots = parser.Run();
  if (!slots) {
    const ArgLineFault& fault = parser.Fault();
    return Error{{}, "'" + fault.item + "' " + fault.problem};
  }
  return std::move(*slots);
}

}  // namespace support
}  // namespace quarvel
