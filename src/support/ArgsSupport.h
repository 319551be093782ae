// Command-line templates: the argument line parsed against a template in
// the AmigaDOS template notation into one typed entry per template item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

enum class ParamType : std::uint8_t { NumParam = 0, BoolParam = 1, StrParam = 2 };
enum class ParamFlavor : std::uint8_t { SingleFlavor = 0, MultiFlavor = 1 };

struct ParamEntry {
  ParamType type = ParamType::StrParam;
  bool given = false;
  std::int32_t num = 0;             // NumParam
  bool flag = false;                // BoolParam
  std::optional<std::string> str;   // StrParam: none until first filled
};

using ParamsArray = std::vector<ParamEntry>;

std::size_t ParamCountFromTemplate(std::string_view tmpl);
ParamType ParamTypeFromTemplate(std::string_view tmpl, std::size_t i);
ParamFlavor ParamFlavorFromTemplate(std::string_view tmpl, std::size_t i);

void InitParamEntry(ParamType type, ParamEntry& entry);
void ClrParamEntry(ParamEntry& entry);
void DisposeParamEntry(ParamEntry& entry);

// None for a template without items.
std::optional<ParamsArray> AllocParamsArray(std::string_view tmpl);
void DisposeParamsArray(std::string_view tmpl, std::optional<ParamsArray>& params);

// Parses argLine (a line feed is appended when missing) against tmpl;
// true when the line was accepted.
bool GetParams(std::string argLine, std::string_view tmpl, ParamsArray& params);

// The argument line built from the process's argument items.
std::string BuildArgLine();
bool dProcessCLI(std::string_view tmpl, ParamsArray& params);
bool ProcessCLI(std::string_view tmpl, ParamsArray& params);

}  // namespace quarvel
