#include "objinfo/KeySymbols.h"

#include <algorithm>
#include <array>

#include "objinfo/ObjectFault.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace objinfo {
namespace {

constexpr std::size_t kKeyDigits = 12;
constexpr std::size_t kGroupDigits = 4;
constexpr std::string_view kInitMarker = "$_init";
constexpr std::string_view kTermMarker = "$_term";
constexpr std::size_t kUsualImports = 8;

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The characters that may follow a module name's first, by their code.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) {
    const auto ch = static_cast<char>(c);
    table[c] = IsAsciiLetter(ch) || IsDigit(ch) || ch == '_';
  }
  return table;
}();

// A letter or "_" first, then letters, digits and "_".
bool IsModuleName(std::string_view name) {
  if (name.empty() || !(IsAsciiLetter(name.front()) || name.front() == '_')) return false;
  for (const char c : name.substr(1)) {
    if (!kNameCharacters[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// The window of a name from the symbol table, which the reader has already
// cut at its first character 0.
std::string_view TableWindow(std::string_view name) { return name.substr(0, kSymbolWindow); }

// The key of twelve hexadecimal digits, the form the compiler writes, read
// at once: what the groups below give for it. False when another character
// is among them, with key partly overwritten.
bool ReadPlainKey(std::string_view digits, ModKey& key) {
  static_assert(kGroupDigits == 4);
  for (std::size_t word = 0; word < key.w.size(); ++word) {
    const char* group = digits.data() + word * kGroupDigits;
    const int high = HexDigitValue(group[0]);
    const int second = HexDigitValue(group[1]);
    const int third = HexDigitValue(group[2]);
    const int low = HexDigitValue(group[3]);
    if ((high | second | third | low) < 0) return false;
    key.w[word] = static_cast<std::uint16_t>(high << 12 | second << 8 | third << 4 | low);
  }
  return true;
}

// The key-symbol grammar on a window: "$" characters skipped, the module
// name up to the next "$", then the first blank-delimited token after it,
// twelve digits read in groups of four by the hexadecimal reader. module
// looks into window.
bool ParseKeySymbol(std::string_view window, std::string_view& module, ModKey& key) {
  std::size_t start = 0;
  while (start < window.size() && window[start] == '$') ++start;
  const std::size_t dollar = std::min(window.find('$', start), window.size());
  module = window.substr(start, dollar - start);
  std::size_t pos = dollar + 1;            // past the "$"
  if (pos >= window.size()) return false;  // no key text
  while (pos < window.size() && IsBlank(window[pos])) ++pos;
  // The token after the blanks must be exactly twelve characters long: the
  // twelve that follow, none of them blank, then a blank or the end.
  if (window.size() - pos < kKeyDigits) return false;
  const std::size_t end = pos + kKeyDigits;
  if (end < window.size() && !IsBlank(window[end])) return false;
  // The name is looked at only now: most names of undefined symbols have
  // no key text of the right length after their "$".
  if (!IsModuleName(module)) return false;
  const std::string_view digits = window.substr(pos, kKeyDigits);
  if (ReadPlainKey(digits, key)) return true;
  for (const char c : digits)
    if (IsBlank(c)) return false;
  for (std::size_t word = 0; word < key.w.size(); ++word) {
    const Expected<std::uint32_t> value = StrHex(digits.substr(word * kGroupDigits, kGroupDigits));
    if (!value) {
      ConsumeError(value);
      return false;
    }
    key.w[word] = static_cast<std::uint16_t>(*value);
  }
  return true;
}

// True when the first occurrence of marker from index 1 ends the name. Only
// a name that ends with the marker can qualify, so only those are searched.
bool EndsWithMarker(std::string_view name, std::string_view marker) {
  return name.ends_with(marker) && name.find(marker, 1) == name.size() - marker.size();
}

static_assert(kInitMarker.size() == kTermMarker.size() && kInitMarker.substr(0, 2) == "$_" &&
              kTermMarker.substr(0, 2) == "$_");

// Sets hasInit or hasTerm for a defined symbol whose window carries a
// marker. Most defined symbols carry none: a name without the markers'
// first two characters "$_" at the place where a marker would begin is
// passed over at once.
void NoteMarkers(KeyScanInfo& scan, std::string_view window) {
  if (window.size() <= kInitMarker.size()) return;
  const std::size_t at = window.size() - kInitMarker.size();
  if (window[at] != '$' || window[at + 1] != '_') return;
  if (EndsWithMarker(window, kInitMarker)) {
    scan.hasInit = true;
  } else if (EndsWithMarker(window, kTermMarker)) {
    scan.hasTerm = true;
  }
}

// Classifies the symbol named name, whose window is window, of section:
// the key section's own key symbol, or an undefined symbol (SHN_UNDEF),
// which is an import when it is a key symbol.
Expected<void> Classify(KeyScanInfo& scan, std::uint32_t section, std::string_view name,
                        std::string_view window) {
  // The file is named by the caller, who knows it.
  const auto refuse = [](ObjectFault fault, std::string message) {
    return ObjectError({}, fault, std::move(message));
  };
  if (section == scan.keySection) {
    // A second symbol of the section is tested as a key symbol too, so that
    // a broken one is named as such; its name and key are not kept.
    const bool first = scan.ownSymbol.empty();
    std::string_view module;
    ModKey other;
    if (!ParseKeySymbol(window, module, first ? scan.ownKey : other)) {
      return refuse(ObjectFault::kNotAKeySymbol,
                    "the symbol \"" + std::string(name) +
                        "\" of its Mod2Key section is no key symbol (a module name, \"$\" "
                        "and 12 upper-case hexadecimal digits)");
    }
    if (!first) {
      return refuse(ObjectFault::kSecondKeySymbol,
                    "its Mod2Key section holds the key symbol \"" + std::string(name) +
                        "\" besides the own key symbol \"" + scan.ownSymbol +
                        "\" (the object file of one module holds exactly one)");
    }
    scan.ownName.assign(module);
    scan.ownSymbol.assign(name);
  } else {
    std::string_view module;
    ModKey key;
    if (ParseKeySymbol(window, module, key)) AddImportKey(scan.imports, module, key);
  }
  return {};
}

}  // namespace

Expected<void> ClassifySymbols(const ElfImage& elf, KeyScanInfo& scan) {
  // Room for the imports of most modules at once, rather than a list grown
  // a step at a time.
  scan.imports.reserve(kUsualImports);
  Expected<void> walked = elf.WalkSymbols(
      [&scan](const Elf32_Sym& symbol, std::optional<std::string_view> name) -> Expected<void> {
        if (!name) return {};
        const std::uint16_t section = symbol.st_shndx;
        // Most symbols are the module's own procedures and data, of which
        // only the markers count.
        if (section != scan.keySection && section != SHN_UNDEF) {
          NoteMarkers(scan, TableWindow(*name));
          return {};
        }
        return Classify(scan, section, *name, TableWindow(*name));
      });
  // A symbol's error names the symbol; the file is named here.
  if (!walked && walked.error().file.empty()) walked.error().file = elf.name();
  return walked;
}

}  // namespace objinfo
}  // namespace quarvel
