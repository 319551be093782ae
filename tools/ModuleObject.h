// The object file of one compiled module, written directly: a relocatable
// ELF32 big-endian PowerPC file laid out as the GNU assembler lays out the
// source that m2modgen writes for the same description (same sections, same
// symbol order, same code and relocations). m2objgen writes its files with
// it, and the unit tests make their fixtures with it.
#pragma once

#include <cstdint>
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
