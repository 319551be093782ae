// quarvel-query diff: what changed from one state of a program to another,
// for people (DiffText) and for programs (DiffJson).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/ProgramState.h"

namespace quarvel::query {

// A module's costs in one state.
struct Costed {
  std::string file;
  SectionSizes sizes;
  std::uint64_t retained = 0;
};

// A module added, removed, or whose costs changed; an added module's old
// costs and a removed one's new costs are zero.
struct ModuleChange {
  enum class Kind { Added, Removed, Changed };
  std::string name;
  Kind kind = Kind::Changed;
  Costed before;
  Costed after;
};

// A module of both states whose key changed, with the importers that
// NEW's stale imports name for its new key.
struct KeyChange {
  std::string module;
  std::string before;
  std::string after;
  std::vector<std::string> disagreeing;
};

// An object file that a module's object hides.
struct Shadowing {
  std::string module;
  std::string used;
  std::string shadowed;
};

// What is in NEW and not in OLD, and what is gone.
template <typename Item>
struct Turnover {
  std::vector<Item> added;
  std::vector<Item> gone;
};

struct ProgramDiff {
  std::string before;  // OLD's program module
  std::string after;
  std::uint64_t beforeFormat = 0;
  std::uint64_t afterFormat = 0;
  // Both states hold sizes; without them no module is told as changed.
  bool sizes = true;
  std::vector<ModuleChange> modules;  // by the size of the retained change, or by name
  ModuleChange total;                 // "(total)": the program's sums, retained every byte
  std::vector<KeyChange> keys;        // in NEW's order
  Turnover<StaleImport> mismatches;
  Turnover<CycleImport> cycles;
  Turnover<MissingModule> missing;
  Turnover<Shadowing> shadowed;
};

// The changes from before to after; byName orders the modules by name,
// otherwise by how much what they retain changed, the largest first (then
// by the change of their own bytes, then by name).
ProgramDiff DiffPrograms(const ProgramState& before, const ProgramState& after, bool byName);

// One change a line: the modules added, removed and changed, "(total)",
// the keys, then the mismatches, cycles, missing modules and shadowed
// files that are new or gone.
std::string DiffText(const ProgramDiff& diff);

// The same as one JSON document, in one line.
std::string DiffJson(const ProgramDiff& diff);

}  // namespace quarvel::query
