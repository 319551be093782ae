#include "support/ArgsSupport.h"

#include "support/ArgLine.h"
#include "support/Assertions.h"

namespace quarvel {
inline namespace support {
namespace {

constexpr std::string_view kAtGetParams = "ArgsSupport.GetParams";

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

void TakeString(std::string_view tmpl, std::size_t i, const ArgSlot& slot, ParamEntry& entry) {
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

}  // namespace

std::optional<ParamsArray> AllocParamsArray(std::string_view tmpl) {
  const std::vector<ParamType> types = TypesOfTemplate(tmpl);
  if (types.empty() || types.size() > kMaxTemplateItems) return std::nullopt;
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
  const std::vector<ParamType> types = TypesOfTemplate(tmpl);
  Assert(types.size() <= kMaxTemplateItems, "ALLOCATE(argarray) FAIL in GetParams", kAtGetParams);
  Assert(types.size() == params.size(), "GetParams:ptype mismatch", kAtGetParams);
  for (std::size_t i = 0; i < types.size(); ++i) {
    Assert(types[i] == params[i].type, "GetParams:ptype mismatch", kAtGetParams);
    params[i].given = false;
  }

  Expected<std::vector<ArgSlot>> slots = ReadArgLine(argLine, RulesOfTemplate(tmpl));
  if (!slots) return std::move(slots.error());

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
        TakeString(tmpl, i, slot, entry);
        break;
    }
  }
  return {};
}

Expected<void> ProcessCLI(std::string_view tmpl, ProgramArgs& args, ParamsArray& params) {
  Expected<std::string> line = ArgLineOf(tmpl, args);
  if (!line) return std::move(line.error());
  return GetParams(std::move(*line), tmpl, params);
}

}  // namespace support
}  // namespace quarvel
