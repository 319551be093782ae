// The views of quarvel-query, each a text made from the program as
// FindProgram found it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FindProgram.h"

namespace quarvel::query {

// A module whose object file was found in no object directory, with the
// modules that import it in the order the walk met them.
struct MissingModule {
  std::string name;
  std::vector<std::string> importers;
};

// The missing modules of found, in the order the walk first met each.
std::vector<MissingModule> MissingModules(const FoundProgram& found);

// order: NAME<TAB>FILE<TAB>FLAGS a line, in initialisation order.
std::string OrderText(const FoundProgram& found);

// objects: the object files in link-script order, one a line.
std::string ObjectsText(const FoundProgram& found);

// json: the whole program as one JSON document (format 2).
std::string JsonText(const FoundProgram& found);

// graph: the import graph in Graphviz DOT; with around, only that module and
// what it imports and what imports it, up to depth imports away. None when
// around names no module of the program.
std::optional<std::string> DotText(const FoundProgram& found, std::string_view around, int depth);

struct Recompile {
  std::string name;
  std::string reason;
};

// rebuild: every importer whose expected key of a module differs from that
// module's own key; with all, also every module that imports one of them,
// transitively; in initialisation order.
std::vector<Recompile> ModulesToRecompile(const FoundProgram& found, bool all);
std::string RebuildText(const std::vector<Recompile>& modules, bool why);

}  // namespace quarvel::query
