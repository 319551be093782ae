// The symbol walk of the object-file reader (ClassifySymbols) on an object
// file of one symbol with an arbitrary name. It must take exactly the names
// of the key-symbol grammar, as written out independently below, as keys:
// in the key section as the own key, deliver its module name and key, and
// take the canonical text of what it delivered again; each digit group
// must read with StrHex as it was taken. As an undefined symbol the same
// name is one import when it is a key symbol; the walk refuses nothing but
// a symbol of the key section that is no key symbol.
//
// Input: byte 0 chooses the section index (key section, undefined, code,
// absolute), the rest is the symbol name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ModuleObject.h"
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

// The scan of an object file whose one symbol is name, of section, and
// whether the walk went through; a refusal must be that of a symbol of the
// key section that is no key symbol.
struct Walked {
  KeyScanInfo scan;
  bool read = false;
};

Walked Walk(std::uint16_t section, std::string_view name) {
  const std::vector<std::uint8_t> bytes =
      WriteSymbolObject({RawSymbol{section, std::string(name)}});
  Expected<ElfImage> image = ElfImage::Parse("K.o", std::as_bytes(std::span(bytes)));
  Require(static_cast<bool>(image), "the object file of one symbol opens");
  Walked walked;
  walked.scan.keySection = kSymbolObjectKey;
  const Expected<void> read = ClassifySymbols(*image, walked.scan);
  walked.read = static_cast<bool>(read);
  Require(walked.read || FaultOf(read.error()) == ObjectFault::kNotAKeySymbol,
          "a walk stops only at a symbol of the key section that is no key symbol");
  return walked;
}

void CheckOwnKey(std::string_view name) {
  const Walked own = Walk(kSymbolObjectKey, name);
  const std::optional<KeySymbolParts> expected = ReferenceKeySymbol(name);
  Require(own.read == expected.has_value(), "the walk takes exactly the grammar as a key");
  if (!own.read) return;
  const std::string& module = own.scan.ownName;
  const ModKey& key = own.scan.ownKey;
  Require(module == expected->module, "the module name is delivered");
  for (int word = 0; word < 3; ++word) Require(key.w[word] == expected->words[word], "the key");

  const Walked again = Walk(kSymbolObjectKey, module + "$" + KeyToHexStr(key));
  Require(again.read, "the canonical text is a key symbol");
  Require(again.scan.ownName == module && KeyToHexStr(again.scan.ownKey) == KeyToHexStr(key),
          "the canonical text gives the same module and key");
  for (int word = 0; word < 3; ++word) {
    const Expected<std::uint32_t> value =
        StrHex(KeyToHexStr(key).substr(static_cast<std::size_t>(word) * 4, 4));
    Require(value && *value == key.w[word], "StrHex reads each group of the text form");
  }
}

void CheckOtherSections(std::uint8_t selector, std::string_view name) {
  const std::uint16_t sections[] = {SHN_UNDEF, kSymbolObjectText, 0xFFF1};
  const std::uint16_t section = sections[selector % 3];
  const Walked walked = Walk(section, name);
  Require(walked.read, "only a symbol of the key section is refused");
  Require(walked.scan.ownSymbol.empty(), "no own key outside the key section");
  const std::optional<KeySymbolParts> expected = ReferenceKeySymbol(name);
  const bool imported = section == SHN_UNDEF && expected;
  Require(walked.scan.imports.size() == (imported ? 1u : 0u), "an undefined key symbol imports");
  if (imported) Require(walked.scan.imports[0].name == expected->module, "the import's module");
  const bool defined = section != SHN_UNDEF;
  Require(defined || (!walked.scan.hasInit && !walked.scan.hasTerm),
          "markers only on defined symbols");
  Require(!(walked.scan.hasInit && walked.scan.hasTerm), "one name carries one marker");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 4 == 0) {
    CheckOwnKey(name);
  } else {
    CheckOtherSections(data[0], name);
  }
  return 0;
}
