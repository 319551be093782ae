// Found programs for the tests, made as values: each module as discovery
// would have found it (its key, bodies, the importer it was entered from
// and its imports with the keys they expect), in initialisation order,
// without object files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objinfo/FoundProgram.h"

namespace quarvel::test {

struct ExpectedImport {
  std::string name;
  ModKey expected = NullKey;
};

struct FoundDescription {
  std::string name = {};
  ModKey key = NullKey;
  std::string enteredFrom = {};  // empty for a root
  std::vector<ExpectedImport> imports = {};
  bool init = false;
  bool term = false;
};

// Appends the module m describes to found, its imports after found's; the
// module appended.
inline const FoundModule& AddFound(FoundProgram& found, const FoundDescription& m) {
  const FoundModule module{
      .name = found.Intern(m.name),
      .enteredFrom = m.enteredFrom.empty() ? kNoName : found.Intern(m.enteredFrom),
      .key = m.key,
      .firstImport = static_cast<std::uint32_t>(found.imports.size()),
      .importCount = static_cast<std::uint32_t>(m.imports.size()),
      .hasInit = m.init,
      .hasTerm = m.term};
  for (const ExpectedImport& import : m.imports)
    found.imports.push_back({found.Intern(import.name), import.expected});
  found.Append(module);
  return found.modules.back();
}

// The program of the modules, in initialisation order, their objects in
// the current directory.
inline FoundProgram FoundProgramOf(const std::string& program,
                                   const std::vector<FoundDescription>& modules) {
  FoundProgram found;
  found.program = program;
  found.directories = {""};
  for (const FoundDescription& m : modules) AddFound(found, m);
  return found;
}

}  // namespace quarvel::test
