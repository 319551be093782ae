// quarvel-query json: the whole program as one JSON document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "objinfo/ImportGraph.h"
#include "query/Costs.h"

namespace quarvel::query {

// The format of the json document. It is raised when a member changes
// meaning or goes, not when one is added.
inline constexpr std::uint64_t kJsonFormat = 4;

// The generator that the documents of json and diff --json name:
// "quarvel-query VERSION".
std::string_view JsonGenerator();

// json: the whole program as one JSON document (format kJsonFormat, then
// the generator), with each module's costs (one a
// found module) and its shadowed object files.
std::string JsonText(const ProgramView& view, const ModuleCosts& costs);

}  // namespace quarvel::query
