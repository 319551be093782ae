// What quarvel-query shows of a program: the modules discovery found, in
// initialisation order, with their imports, and the problems it met. Built
// once from the discovery core's result; the views read nothing else.
#pragma once

#include <string>
#include <vector>

#include "model/Keys.h"

namespace quarvel::query {

struct Import {
  std::string name;
  ModKey expected;
  bool matches = true;       // the expected key matches the module's own key
  bool closesCycle = false;  // the module was still being entered when met here
  bool missing = false;      // no object file was found for the module
};

struct Module {
  std::string name;
  ModKey key;
  std::string file;  // the object file as opened
  bool init = false;
  bool term = false;
  std::string enteredFrom;      // the importer the walk entered it from; empty for a root
  std::vector<Import> imports;  // in the order the object file lists them
};

struct MissingModule {
  std::string name;
  std::vector<std::string> importers;  // in the order discovery met them
};

struct Mismatch {
  std::string module;
  ModKey key;
  std::string importer;
  ModKey expected;
};

// The import that closes a cycle. Its chain, as the link's warning prints
// it, runs from the importer along the modules' enteredFrom to the module.
struct Cycle {
  std::string importer;
  std::string module;
};

struct QueryModel {
  std::string program;
  std::vector<Module> modules;  // initialisation order
  std::vector<MissingModule> missing;
  std::vector<Mismatch> mismatches;  // in module order, then importer order
  std::vector<Cycle> cycles;         // in the order the walk met them
};

}  // namespace quarvel::query
