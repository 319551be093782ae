#include "support/ArgTemplate.h"

#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {

// A modifier counts anywhere after the item's first character.
bool HasModifier(std::string_view item, char letter) {
  const char modifier[] = {'/', letter};
  // The length is given because the array has no terminating null. The search from index 1 means
  // that "/A" alone has no modifier.
  return item.find(std::string_view(modifier, 2), 1) != std::string_view::npos;
}

ParamType TypeOfItem(std::string_view item) {
  // The order decides for mixed modifiers: "X/N/S" is a number, not a switch.
  if (HasModifier(item, 'N')) return ParamType::NumParam;
  if (HasModifier(item, 'S') || HasModifier(item, 'T')) return ParamType::BoolParam;
  return ParamType::StrParam;
}

ParamFlavor FlavorOfItem(std::string_view item) {
  return HasModifier(item, 'M') ? ParamFlavor::MultiFlavor : ParamFlavor::SingleFlavor;
}

ItemRule RuleOfItem(std::string_view item) {
  ItemRule rule;
  rule.type = TypeOfItem(item);
  rule.multi = rule.type == ParamType::StrParam && FlavorOfItem(item) == ParamFlavor::MultiFlavor;
  rule.required = HasModifier(item, 'A');
  rule.keyOnly = HasModifier(item, 'K');
  const std::string_view names = item.substr(0, item.find('/'));
  std::size_t pos = 0;
  for (std::string name;;) {
    NextToken(names, "=", name, pos);
    if (name.empty()) break;
    rule.names.push_back(name);
  }
  return rule;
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

// What of(item) gives for item i; the error of message when the template
// has no item i.
template <typename Of>
auto OfTemplateItem(std::string_view tmpl, std::size_t i, Of of, std::string_view message)
    -> Expected<decltype(of(std::string_view()))> {
  std::optional<decltype(of(std::string_view()))> result;
  ForEachTemplateItem(tmpl, static_cast<std::ptrdiff_t>(i), [&](std::string_view item) {
    result = of(item);
    return false;
  });
  if (!result) return Error{{}, std::string(message)};
  return *result;
}

}  // namespace

void ForEachTemplateItem(std::string_view tmpl, std::ptrdiff_t index,
                         const std::function<bool(std::string_view item)>& action) {
  std::string item;
  item.reserve(80);
  std::size_t pos = 0;
  for (std::ptrdiff_t count = 0;; ++count) {
    NextToken(tmpl, ",", item, pos);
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

Expected<ParamType> ParamTypeFromTemplate(std::string_view tmpl, std::size_t i) {
  return OfTemplateItem(tmpl, i, TypeOfItem, "Bad template in ParamTypeFromTemplate");
}

Expected<ParamFlavor> ParamFlavorFromTemplate(std::string_view tmpl, std::size_t i) {
  return OfTemplateItem(tmpl, i, FlavorOfItem, "Bad template in ParamFlavorFromTemplate");
}

std::vector<ParamType> TypesOfTemplate(std::string_view tmpl) {
  return MapTemplateItems(tmpl, TypeOfItem);
}

std::vector<ItemRule> RulesOfTemplate(std::string_view tmpl) {
  return MapTemplateItems(tmpl, RuleOfItem);
}

// Aliases share their item's index: with "FROM=SRC,TO", "src" gives 0 and "to" gives 1. The first
// match in template order wins.
std::optional<std::size_t> ItemOfName(const std::vector<ItemRule>& rules, std::string_view word) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    for (const std::string& name : rules[i].names) {
      if (EqualsNoCase(name, word)) return i;
    }
  }
  return std::nullopt;
}

}  // namespace support
}  // namespace quarvel
