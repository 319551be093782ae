// Module keys in the symbols of an object file: the key-symbol grammar
// (module name, "$", twelve hexadecimal digits) and the classification of
// each symbol of the symbol table into own key, import key, initialisation
// or termination marker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ModuleCatalogue.h"
#include "objinfo/ElfImage.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace objinfo {

// Names are looked at within their first kSymbolWindow characters.
inline constexpr std::size_t kSymbolWindow = 10000;

// What the symbol walk learns from one object file.
struct KeyScanInfo {
  std::uint32_t keySection = 0;  // index of the Mod2Key section, 0 when none
  std::string scratchName;       // module name of the latest import key symbol
  std::string ownName;           // from the own key symbol; empty until seen
  std::string ownSymbol;         // the own key symbol as the table names it
  ModKey ownKey;
  unsigned numKeys = 0;  // own key symbol plus one per import key symbol
  MLList imports;        // one per import key symbol, in table order
  bool hasInit = false;
  bool hasTerm = false;
};

// True when symbol is a key symbol; modName and key are then its module
// name and key. On false they may have been partly overwritten.
bool TstKeySymbol(std::string_view symbol, std::string& modName, ModKey& key);

// Classifies one symbol of the symbol table (only its section index and
// its name are read) into the scan state. A symbol of the key section that
// is not a key symbol (ObjectFault::kNotAKeySymbol), or any second one there
// (kSecondKeySymbol: the file of one module holds one own key symbol; a file
// made of several modules' objects holds one for each), is an error of the
// file, whose message names the symbol and whose file is left to the
// caller. numKeys is thus always the size of imports plus one for the own
// key symbol once it is seen.
Expected<void> ProcessSymb(KeyScanInfo& scan, const Elf32_Sym& symbol,
                           std::optional<std::string_view> name);

// Classifies every symbol of elf's symbol table into the scan state, up to
// the first error of the table or of a symbol, which names the file.
Expected<void> ClassifySymbols(const ElfImage& elf, KeyScanInfo& scan);

}  // namespace objinfo
}  // namespace quarvel
