// quarvel-query json: the whole program as one JSON document.
#pragma once

#include <string>

#include "objinfo/FoundProgram.h"
#include "query/Costs.h"

namespace quarvel::query {

// json: the whole program as one JSON document (format 4), with each
// module's costs (one a module of found) and its shadowed object files.
std::string JsonText(const FoundProgram& found, const ModuleCosts& costs);

}  // namespace quarvel::query
