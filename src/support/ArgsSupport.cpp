#include "support/ArgsSupport.h"

#include "support/ArgLine.h"

namespace quarvel {
inline namespace support {
namespace {

Error NotOfTemplate(std::string message) {
  return NumberedError({}, ArgsFault::kNotOfTemplate, std::move(message));
}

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

void TakeString(const ItemRule& rule, const ArgSlot& slot, ParamEntry& entry) {
  if (!rule.multi) {
    entry.str = slot.texts.front().substr(0, kMaxStringValue);
    return;
  }
  if (!entry.str) {
    entry.str.emplace();
    entry.str->reserve(40);
  }
  AppendQuotedList(*entry.str, slot.texts);
}

}  // namespace

Expected<ParamsArray> AllocParamsArray(std::string_view tmpl) {
  const std::vector<ParamType> types = TypesOfTemplate(tmpl);
  if (types.empty()) return Error{{}, "a template of no items"};
  if (types.size() > kMaxTemplateItems)
    return Error{{}, "a template of more than " + std::to_string(kMaxTemplateItems) + " items"};
  ParamsArray params;
  params.reserve(types.size());
  for (const ParamType type : types) {
    ParamEntry& entry = params.emplace_back();
    entry.type = type;
  }
  return params;
}

Expected<void> GetParams(std::string argLine, std::string_view tmpl, ParamsArray& params) {
  if (argLine.empty() || argLine.back() != '\n') argLine.push_back('\n');
  std::vector<ItemRule> rules = RulesOfTemplate(tmpl);
  if (rules.size() > kMaxTemplateItems)
    return NotOfTemplate("ALLOCATE(argarray) FAIL in GetParams");
  if (rules.size() != params.size()) return NotOfTemplate("GetParams:ptype mismatch");
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].type != params[i].type) return NotOfTemplate("GetParams:ptype mismatch");
  }
  for (ParamEntry& entry : params) entry.given = false;

  Expected<std::vector<ArgSlot>> slots = ReadArgLine(argLine, rules);
  if (!slots) {
    Error refused = std::move(slots.error());
    refused.code = ArgsFault::kRefusedLine;
    return refused;
  }

  for (std::size_t i = 0; i < params.size(); ++i) {
    const ArgSlot& slot = (*slots)[i];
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
        TakeString(rules[i], slot, entry);
        break;
    }
  }
  return {};
}

Expected<void> ProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params) {
  Expected<std::string> line = ArgLineOf(tmpl, args);
  if (!line) {
    Error refused = std::move(line.error());
    refused.code = ArgsFault::kRefusedLine;
    return refused;
  }
  return GetParams(std::move(*line), tmpl, params);
}

}  // namespace support
}  // namespace quarvel
