// Command-line templates in the AmigaDOS template notation: what each item
// of a template is.
//
// Template: items separated by ","; each item is one or more names separated
// by "=" (main name, then aliases), followed by modifiers "/A" (required),
// "/K" (keyword only), "/N" (decimal number), "/S" and "/T" (switch), "/M"
// (any number of values). Modifier letters are upper case only, as in the
// type and flavor tests below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Expected.h"

namespace quarvel {
inline namespace support {

enum class ParamType : std::uint8_t { NumParam = 0, BoolParam = 1, StrParam = 2 };
enum class ParamFlavor : std::uint8_t { SingleFlavor = 0, MultiFlavor = 1 };

inline constexpr std::size_t kMaxTemplateItems = 10000;

// Index that makes ForEachTemplateItem visit every item.
inline constexpr std::ptrdiff_t kAllItems = -1;

// Calls action on template item index (or on every item for kAllItems) in
// template order, until it answers false. Runs of commas count as one
// separator, trailing blanks are cut, and an item that is then empty ends
// the list.
void ForEachTemplateItem(std::string_view tmpl, std::ptrdiff_t index,
                         const std::function<bool(std::string_view item)>& action);

std::size_t ParamCountFromTemplate(std::string_view tmpl);
// The type and the flavor of item i; the error "Bad template in
// ParamTypeFromTemplate" (or ParamFlavorFromTemplate) when the template
// has no item i.
Expected<ParamType> ParamTypeFromTemplate(std::string_view tmpl, std::size_t i);
Expected<ParamFlavor> ParamFlavorFromTemplate(std::string_view tmpl, std::size_t i);

// The types of the template's items, in order.
std::vector<ParamType> TypesOfTemplate(std::string_view tmpl);

// One template item as the argument line is read against it.
struct ItemRule {
  std::vector<std::string> names;  // main name and aliases, none empty
  ParamType type = ParamType::StrParam;
  bool multi = false;  // "/M" on a string item
  bool required = false;
  bool keyOnly = false;

  bool TakesPositional() const { return !keyOnly && type != ParamType::BoolParam; }
};

std::vector<ItemRule> RulesOfTemplate(std::string_view tmpl);

// The item that one of its names (main name or alias) names, case ignored.
std::optional<std::size_t> ItemOfName(const std::vector<ItemRule>& rules, std::string_view word);

}  // namespace support
}  // namespace quarvel
