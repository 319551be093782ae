// TstKeySymbol and the symbol classification on arbitrary symbol names.
// TstKeySymbol must accept exactly the names of the key-symbol grammar, as
// written out independently below, deliver their module name and key, and
// accept the canonical text of what it delivered; each digit group must read
// with StrHex as it was taken. ProcessSymb must classify the same name by
// its section index without any refusal other than the one for a key
// section symbol that is no key symbol.
//
// Input: byte 0 chooses the section index (key section, undefined, code),
// the rest is the symbol name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Require.h"
#include "model/Keys.h"
#include "objinfo/KeySymbols.h"
#include "objinfo/ObjectFault.h"
#include "support/TextTokens.h"

namespace {

using namespace quarvel;

using fuzz::Require;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a key symbol is, without the token scanners: "$" characters, a
// module name, "$", blanks, twelve characters without blanks in three groups
// of four that are each hexadecimal digits with an optional final H, then a
// blank or the end. The name ends at its first character 0 and is looked at
// within its first 10000 characters.
struct KeySymbolParts {
  std::string module;
  std::uint16_t words[3] = {};
};

std::optional<std::uint16_t> GroupValue(std::string_view group) {
  if (group.back() == 'H') group.remove_suffix(1);
  if (group.empty() || !std::all_of(group.begin(), group.end(), IsHexDigit)) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoul(std::string(group), nullptr, 16));
}

std::optional<KeySymbolParts> ReferenceKeySymbol(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), kSymbolWindow));
  name.remove_prefix(std::min(name.find_first_not_of('$'), name.size()));
  const std::size_t dollar = name.find('$');
  if (dollar == std::string_view::npos || dollar == 0) return std::nullopt;
  KeySymbolParts expected;
  expected.module = std::string(name.substr(0, dollar));
  const auto isNameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (expected.module[0] >= '0' && expected.module[0] <= '9') return std::nullopt;
  if (!std::all_of(expected.module.begin(), expected.module.end(), isNameChar)) return std::nullopt;
  std::string_view rest = name.substr(dollar + 1);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  const std::string_view keyText = rest.substr(0, std::min(rest.size(), std::size_t{12}));
  if (keyText.size() != 12 || std::any_of(keyText.begin(), keyText.end(), IsBlank))
    return std::nullopt;
  if (rest.size() > 12 && !IsBlank(rest[12])) return std::nullopt;
  for (int word = 0; word < 3; ++word) {
    const auto value = GroupValue(keyText.substr(static_cast<std::size_t>(word) * 4, 4));
    if (!value) return std::nullopt;
    expected.words[word] = *value;
  }
  return expected;
}

void CheckTstKeySymbol(std::string_view name) {
  std::string module = "previous";
  ModKey key{{1, 2, 3}};
  const bool accepted = TstKeySymbol(name, module, key);
  const std::optional<KeySymbolParts> expected = ReferenceKeySymbol(name);
  Require(accepted == expected.has_value(), "TstKeySymbol accepts exactly the grammar");
  if (!accepted) return;
  Require(module == expected->module, "the module name is delivered");
  for (int word = 0; word < 3; ++word) Require(key.w[word] == expected->words[word], "the key");

  const std::string canonical = module + "$" + KeyToHexStr(key);
  std::string again;
  ModKey againKey;
  Require(TstKeySymbol(canonical, again, againKey), "the canonical text is a key symbol");
  Require(again == module && KeyToHexStr(againKey) == KeyToHexStr(key),
          "the canonical text gives the same module and key");
  for (int word = 0; word < 3; ++word) {
    std::uint32_t value = 0;
    bool error = true;
    StrHex(KeyToHexStr(key).substr(static_cast<std::size_t>(word) * 4, 4), value, error);
    Require(!error && value == key.w[word], "StrHex reads each group of the text form");
  }
}

constexpr std::uint32_t kKeySection = 3;

void CheckProcessSymb(std::uint8_t selector, std::string_view name) {
  Elf32_Sym symbol{};
  const std::uint16_t sections[] = {static_cast<std::uint16_t>(kKeySection), SHN_UNDEF, 1, 0xFFF1};
  symbol.st_shndx = sections[selector % 4];
  KeyScanInfo scan;
  scan.keySection = kKeySection;
  std::string module;
  ModKey key;
  const bool isKey = TstKeySymbol(name, module, key);
  const Expected<void> read = ProcessSymb(scan, symbol, name);
  const bool stopped = !read;
  Require(!stopped || FaultOf(read.error()) == ObjectFault::kNotAKeySymbol,
          "a walk stops at a symbol of the key section that is no key symbol");
  const bool inKeySection = symbol.st_shndx == kKeySection;
  Require(stopped == (inKeySection && !isKey), "only a non-key in the key section is refused");
  if (stopped) return;
  const bool counted = isKey && (inKeySection || symbol.st_shndx == SHN_UNDEF);
  Require(scan.numKeys == (counted ? 1u : 0u), "numKeys counts key symbols");
  Require(scan.imports.size() == (counted && !inKeySection ? 1u : 0u), "imports");
  Require(!inKeySection || scan.ownName == module, "the own key symbol names the module");
  const bool defined = !inKeySection && symbol.st_shndx != SHN_UNDEF;
  Require(defined || (!scan.hasInit && !scan.hasTerm), "markers only on defined symbols");
  Require(!(scan.hasInit && scan.hasTerm), "one name carries one marker");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckTstKeySymbol(name);
  CheckProcessSymb(data[0], name);
  return 0;
}
