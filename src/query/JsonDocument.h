// quarvel-query json: the whole program as one JSON document.
#pragma once

#include <cstdint>
#include <string>

#include "objinfo/ImportGraph.h"
#include "query/Costs.h"

namespace quarvel::query {

// The format of the json document. It is raised when a member changes
// meaning or goes, not when one is added.
inline constexpr std::uint64_t kJsonFormat = 4;

// json: the whole program as one JSON document (format kJsonFormat, then
// the generator, "quarvel-query VERSION"), with each module's costs (one a
// found module) and its shadowed object files.
std::string JsonText(const ProgramView& view, const ModuleCosts& costs);

}  // namespace quarvel::query
