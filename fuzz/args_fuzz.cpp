// GetParams on arbitrary argument lines: against the program's template,
// and, with the input split at its first character 0 into a template and a
// line, against arbitrary templates. Argv items cut from the input must also
// reach the parser unchanged. A fatal stop is an expected outcome only where
// one is specified (an item index beyond the template, an array made from
// another template); crashes, undefined behaviour and broken invariants are
// findings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "driver/CommandLine.h"
#include "support/ArgsSupport.h"
#include "support/ProgramArgs.h"

namespace {

using namespace quarvel;

using fuzz::Require;

bool Required(std::string_view tmpl, std::size_t i) {
  bool required = false;
  ForEachTemplateItem(tmpl, static_cast<std::ptrdiff_t>(i), [&](std::string_view item) {
    required = item.find("/A", 1) != std::string_view::npos;
    return false;
  });
  return required;
}

void CheckOutcome(std::string_view tmpl, const ParamsArray& params, bool accepted) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ParamEntry& entry = params[i];
    if (!accepted) {
      Require(!entry.given, "a rejected line leaves every entry not given");
      continue;
    }
    if (Required(tmpl, i)) Require(entry.given, "an accepted line fills every /A item");
    if (entry.given && entry.type == ParamType::StrParam) {
      Require(entry.str.has_value(), "a given string entry has its string");
      if (*ParamFlavorFromTemplate(tmpl, i) == ParamFlavor::SingleFlavor)
        Require(entry.str->size() <= kMaxStringValue, "a single string is cut to its limit");
    }
    if (entry.type != ParamType::StrParam)
      Require(!entry.str.has_value(), "only string entries have strings");
  }
}

// Whether a line was accepted; a rejected one names the item at fault in
// single quotes and says what is wrong with it.
bool Accepted(const quarvel::Expected<void>& parsed) {
  if (parsed) return true;
  const std::string& why = parsed.error().message;
  Require(why.size() > 3 && why.front() == '\'' && why.find("' ", 1) != std::string::npos,
          "a rejected line names the item at fault and what is wrong");
  return false;
}

void ProgramTemplate(std::string_view line) {
  auto params = AllocParamsArray(kTemplate);
  Require(params && params->size() == 13, "the program's template has 13 items");
  const bool accepted = Accepted(GetParams(std::string(line), kTemplate, *params));
  CheckOutcome(kTemplate, *params, accepted);
}

void AnyTemplate(std::string_view tmpl, std::string_view line) {
  const std::size_t count = ParamCountFromTemplate(tmpl);
  const Expected<ParamType> beyond = ParamTypeFromTemplate(tmpl, count);
  Require(!beyond && beyond.error().message == "Bad template in ParamTypeFromTemplate",
          "an item beyond the template is an error");

  auto params = AllocParamsArray(tmpl);
  Require(static_cast<bool>(params) == (count > 0 && count <= kMaxTemplateItems),
          "an array is made exactly for templates with items");
  if (!params) {
    ConsumeError(params);
    return;
  }
  Require(params->size() == count, "one entry per item");
  const bool accepted = Accepted(GetParams(std::string(line), tmpl, *params));
  CheckOutcome(tmpl, *params, accepted);
  // A second line on the same array keeps the earlier values consistent.
  const bool again = Accepted(GetParams(std::string(line) + " x", tmpl, *params));
  CheckOutcome(tmpl, *params, again);

  // An array made from the program's template fits this template only when
  // the types agree; otherwise the mismatch halts.
  auto other = AllocParamsArray(kTemplate);
  const Expected<void> matched = GetParams(std::string(line), tmpl, *other);
  if (matched || matched.error().CodeAs<ArgsFault>() != ArgsFault::kNotOfTemplate)
    static_cast<void>(Accepted(matched));
}

// Argv items separated by character 1 in the input: each one reaches the
// parser as exactly one value, whatever it holds.
void ArgvItems(std::string_view input) {
  if (input.size() > 4000) return;  // keeps the argument text within its limit
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find('\x01', start);
    items.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string expected;
  for (const std::string& item : items) {
    if (item.size() > kMaxArgItem || items.size() > kMaxMultiValues) return;
    if (!expected.empty()) expected += ' ';
    expected += '"' + item + '"';
  }
  ProgramArgs args(items);
  // A name with a blank: no word, and no NAME=VALUE word, can name it.
  const std::string tmpl = "ALL ITEMS/M";
  auto params = AllocParamsArray(tmpl);
  Require(Accepted(ProcessCLI(tmpl, args, *params)), "every argv item is a value");
  Require((*params)[0].str == expected, "argv items reach the parser unchanged");
}

// A keyword and its value in one argv word reach the parser as the two words
// would: -indir=VALUE names the directory VALUE, whatever it holds.
void KeywordWord(std::string_view value) {
  if (value.empty() || value.size() > kMaxArgItem - 7) return;
  const auto indirOf = [](const std::vector<std::string>& items) {
    ProgramArgs args(items);
    auto params = AllocParamsArray(kTemplate);
    Require(Accepted(ProcessCLI(kTemplate, args, *params)),
            "a keyword with a value fits the template");
    return *(*params)[1].str;
  };
  const std::string v(value);
  Require(indirOf({"Main", "-indir=" + v}) == v, "the one-word form gives the value unchanged");
  Require(indirOf({"Main", "-indir", v}) == v, "the two-word form gives the value unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cerr.rdbuf(nullptr);  // the assertion boxes of expected stops
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ProgramTemplate(input);
  if (const std::size_t zero = input.find('\0'); zero != std::string_view::npos)
    AnyTemplate(input.substr(0, zero), input.substr(zero + 1));
  ArgvItems(input);
  KeywordWord(input);
  return 0;
}
