#include "objinfo/KeySymbols.h"

#include <algorithm>

#include "objinfo/ObjectFault.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace objinfo {
namespace {

constexpr std::size_t kKeyDigits = 12;
constexpr std::size_t kGroupDigits = 4;
constexpr std::string_view kInitMarker = "$_init";
constexpr std::string_view kTermMarker = "$_term";

bool IsAsciiLetter(char c) {
  const char upper = UpperAscii(c);
  return upper >= 'A' && upper <= 'Z';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A letter or "_" first, then letters, digits and "_".
bool IsModuleName(std::string_view name) {
  if (name.empty() || !(IsAsciiLetter(name.front()) || name.front() == '_')) return false;
  for (const char c : name.substr(1)) {
    if (!(IsAsciiLetter(c) || IsDigit(c) || c == '_')) return false;
  }
  return true;
}

// A name ends at its first character 0, and is looked at within its window.
std::string_view SymbolWindow(std::string_view name) {
  return name.substr(0, std::min(name.find('\0'), kSymbolWindow));
}

// True when the first occurrence of marker from index 1 ends the name. Only
// a name that ends with the marker can qualify, so only those are searched.
bool EndsWithMarker(std::string_view name, std::string_view marker) {
  return name.ends_with(marker) && name.find(marker, 1) == name.size() - marker.size();
}

// Sets hasInit or hasTerm for a defined symbol that carries a marker.
void NoteMarkers(KeyScanInfo& scan, std::string_view name) {
  const std::string_view window = SymbolWindow(name);
  if (window.size() <= kInitMarker.size()) return;
  if (EndsWithMarker(window, kInitMarker)) {
    scan.hasInit = true;
  } else if (EndsWithMarker(window, kTermMarker)) {
    scan.hasTerm = true;
  }
}

}  // namespace

KeyScanInfo::KeyScanInfo() {
  scratchName.reserve(32);
  ownName.reserve(32);
}

bool TstKeySymbol(std::string_view symbol, std::string& modName, ModKey& key) {
  const std::string_view window = SymbolWindow(symbol);
  std::size_t pos = 0;
  dNextToken(window, "$", modName, pos);
  if (!IsModuleName(modName)) return false;
  ++pos;                                   // past the "$"
  if (pos >= window.size()) return false;  // no key text
  std::string keyText;
  dNextToken(window, DefaultDelims, keyText, pos);
  if (keyText.size() != kKeyDigits) return false;
  const std::string_view digits = keyText;
  for (std::size_t word = 0; word < key.w.size(); ++word) {
    std::uint32_t value = 0;
    bool error = true;
    StrHex(digits.substr(word * kGroupDigits, kGroupDigits), value, error);
    if (error) return false;
    key.w[word] = static_cast<std::uint16_t>(value);
  }
  return true;
}

Expected<void> ProcessSymb(KeyScanInfo& scan, const Elf32_Sym& symbol,
                           std::optional<std::string_view> name) {
  // The file is named by the caller, who knows it.
  const auto refuse = [](ObjectFault fault, std::string message) {
    return ObjectError({}, fault, std::move(message));
  };
  if (!name) return {};
  const std::uint32_t section = symbol.st_shndx;
  if (section == scan.keySection) {
    // A second symbol of the section is tested as a key symbol too, so that
    // a broken one is named as such; its name and key are not kept.
    const bool first = scan.ownSymbol.empty();
    ModKey other;
    if (!TstKeySymbol(*name, first ? scan.ownName : scan.scratchName,
                      first ? scan.ownKey : other)) {
      return refuse(ObjectFault::kNotAKeySymbol,
                    "the symbol \"" + std::string(*name) +
                        "\" of its Mod2Key section is no key symbol (a module name, \"$\" "
                        "and 12 upper-case hexadecimal digits)");
    }
    if (!first) {
      return refuse(ObjectFault::kSecondKeySymbol,
                    "its Mod2Key section holds the key symbol \"" + std::string(*name) +
                        "\" besides the own key symbol \"" + scan.ownSymbol +
                        "\" (the object file of one module holds exactly one)");
    }
    scan.ownSymbol.assign(*name);
    ++scan.numKeys;
  } else if (section == SHN_UNDEF) {
    ModKey key;
    if (TstKeySymbol(*name, scan.scratchName, key)) {
      if (!AddMLName(scan.imports, scan.scratchName, key)) {
        return refuse(ObjectFault::kImportList,
                      "the import key symbol \"" + std::string(*name) + "\" cannot be listed");
      }
      ++scan.numKeys;
    }
  } else {
    NoteMarkers(scan, *name);
  }
  return {};
}

Expected<void> ClassifySymbols(const ElfImage& elf, KeyScanInfo& scan) {
  Expected<void> walked =
      elf.WalkSymbols([&scan](const Elf32_Sym& symbol, std::optional<std::string_view> name) {
        return ProcessSymb(scan, symbol, name);
      });
  // A symbol's error names the symbol; the file is named here.
  if (!walked && walked.error().file.empty()) walked.error().file = elf.name();
  return walked;
}

}  // namespace objinfo
}  // namespace quarvel
