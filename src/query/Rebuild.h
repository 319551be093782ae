// quarvel-query rebuild: the modules to compile again so that every key
// matches.
#pragma once

#include <string>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel::query {

struct Recompile {
  std::string name;
  std::string reason;
};

// rebuild: every importer whose expected key of a module differs from that
// module's own key; with all, also every module that imports one of them,
// transitively; in initialisation order.
std::vector<Recompile> ModulesToRecompile(const FoundProgram& found, const ImportGraph& graph,
                                          bool all);
std::string RebuildText(const std::vector<Recompile>& modules, bool why);

}  // namespace quarvel::query
