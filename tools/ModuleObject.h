// The object file of one compiled module, written directly: a relocatable
// ELF32 big-endian PowerPC file laid out as the GNU assembler lays out the
// source that m2modgen writes for the same description (same sections, same
// symbol order, same code and relocations). m2objgen writes its files with
// it, and the unit tests make their fixtures with it. WriteSymbolObject
// writes an object of any symbols, for the tests of the symbol walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModuleDescription.h"

struct ModuleObject {
  std::vector<std::uint8_t> bytes;
  std::string fault;  // empty when bytes hold the file; else what is wrong
};

// The object file of m, or the fault that keeps it from being written (a
// symbol defined twice, as the assembler would refuse it).
ModuleObject WriteModuleObject(const ModuleDescription& m);

// A symbol of WriteSymbolObject: its section index and its name, none for a
// symbol without one (st_name 0).
struct RawSymbol {
  std::uint16_t section;
  std::optional<std::string> name;
};

// The section indices of WriteSymbolObject's .text and Mod2Key.
inline constexpr std::uint16_t kSymbolObjectText = 1;
inline constexpr std::uint16_t kSymbolObjectKey = 4;

// A relocatable object file whose symbol table holds the null symbol and
// then exactly symbols, in their order, each named as given (an empty name
// is a text of its own in the string table, a name is written up to its
// first character 0); its sections, all empty, are .text, .data, .bss and
// Mod2Key.
std::vector<std::uint8_t> WriteSymbolObject(const std::vector<RawSymbol>& symbols);
