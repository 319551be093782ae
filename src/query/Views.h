// The views of quarvel-query, each a text made from the query model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/QueryModel.h"

namespace quarvel::query {

// order: NAME<TAB>FILE<TAB>FLAGS a line, in initialisation order.
std::string OrderText(const QueryModel& model);

// objects: the object files in link-script order, one a line.
std::string ObjectsText(const QueryModel& model);

// json: the whole model as one JSON document (format 1).
std::string JsonText(const QueryModel& model);

// graph: the import graph in Graphviz DOT; with around, only that module and
// what it imports and what imports it, up to depth imports away. None when
// around names no module of the program.
std::optional<std::string> DotText(const QueryModel& model, std::string_view around, int depth);

struct Recompile {
  std::string name;
  std::string reason;
};

// rebuild: every importer whose expected key of a module differs from that
// module's own key; with all, also every module that imports one of them,
// transitively; in initialisation order.
std::vector<Recompile> ModulesToRecompile(const QueryModel& model, bool all);
std::string RebuildText(const std::vector<Recompile>& modules, bool why);

}  // namespace quarvel::query
