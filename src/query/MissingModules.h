// The modules of a program whose object files were not found.
#pragma once

#include <string>
#include <vector>

#include "objinfo/FoundProgram.h"

namespace quarvel::query {

// A module whose object file was found in no object directory, with the
// modules that import it in the order the walk met them.
struct MissingModule {
  std::string name;
  std::vector<std::string> importers;
};

// The missing modules of found, in the order the walk first met each.
std::vector<MissingModule> MissingModules(const FoundProgram& found);

}  // namespace quarvel::query
