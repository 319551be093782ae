// What diff compares of a program: its modules with their keys, files and
// costs, its stale imports, cycles, missing modules and shadowed files,
// made from a program found now or read back from a json document of any
// format quarvel-query has written (1 to 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/SectionSizes.h"
#include "query/Costs.h"
#include "query/JsonDocument.h"
#include "query/MissingModules.h"
#include "support/Expected.h"

namespace quarvel::query {

struct ModuleState {
  std::string name;
  std::string key;  // as the document writes it: twelve hexadecimal digits
  std::string file;
  SectionSizes sizes;
  std::uint64_t retained = 0;
  std::vector<std::string> shadowed;  // in search order
};

// A stale import: the importer expects another key of module than its own.
struct StaleImport {
  std::string module;
  std::string key;
  std::string importer;
  std::string expected;
};

// The import that closes a cycle.
struct CycleImport {
  std::string importer;
  std::string module;
};

struct ProgramState {
  std::uint64_t format = kJsonFormat;
  std::string program;
  // Formats 1 and 2 hold no sizes: every module's are then zero.
  bool hasSizes = true;
  std::vector<ModuleState> modules;  // in initialisation order
  std::vector<StaleImport> mismatches;
  std::vector<CycleImport> cycles;
  std::vector<MissingModule> missing;
};

// The state of a program found now, with its costs (one a module).
ProgramState StateOf(const ProgramView& view, const ModuleCosts& costs);

// The state that a json document holds; the error, naming file, says what
// in it is wrong: no JSON (with the byte at fault), a format this reader
// does not know, or a member missing or of the wrong type.
Expected<ProgramState> ReadProgramDocument(std::string_view text, const std::string& file);

// True when text reads as a json document rather than an object file or a
// program: its first byte but white space is "{".
bool LooksLikeDocument(std::string_view text);

}  // namespace quarvel::query
