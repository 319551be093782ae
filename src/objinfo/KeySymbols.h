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
  std::string ownName;           // from the own key symbol; empty until seen
  std::string ownSymbol;         // the own key symbol as the table names it
  ModKey ownKey;
  ImportKeys imports;  // one per import key symbol, in table order
  bool hasInit = false;
  bool hasTerm = false;
};

// Classifies every symbol of elf's symbol table into the scan state, in
// table order: a key symbol (a module name, "$" and twelve hexadecimal
// digits, the name looked at within its first kSymbolWindow characters)
// of the key section is the own key, one of no section (SHN_UNDEF) an
// import; a symbol defined elsewhere whose name ends in "$_init" or
// "$_term" marks a body. A symbol of the key section that is no key symbol
// (ObjectFault::kNotAKeySymbol), or any second one there (kSecondKeySymbol:
// the file of one module holds one own key symbol; a file made of several
// modules' objects holds one for each), is an error of the file that names
// the symbol and ends the walk, as the first error of the table does.
Expected<void> ClassifySymbols(const ElfImage& elf, KeyScanInfo& scan);

}  // namespace objinfo
}  // namespace quarvel
