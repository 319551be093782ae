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
  std::string file;  // its object file, as opened
  std::string reason;
};

// rebuild: every importer whose expected key of a module differs from that
// module's own key; with all, also every module that imports one of them,
// transitively; in initialisation order.
std::vector<Recompile> ModulesToRecompile(const ProgramView& view, bool all);
// A module a line: its name, or with files its object file (those to
// delete so that a build compiles them again); with why the reason after a
// TAB.
std::string RebuildText(const std::vector<Recompile>& modules, bool why, bool files = false);

}  // namespace quarvel::query
