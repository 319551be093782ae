// The views of quarvel-query that list the modules one a line: order,
// objects, size and shadowed.
#pragma once

#include <string>

#include "objinfo/FoundProgram.h"
#include "query/Costs.h"

namespace quarvel::query {

// order: NAME<TAB>FILE<TAB>FLAGS a line, in initialisation order.
std::string OrderText(const FoundProgram& found);

// objects: the object files in link-script order, one a line.
std::string ObjectsText(const FoundProgram& found);

// size: NAME<TAB>TEXT<TAB>DATA<TAB>BSS<TAB>RETAINED a line, the largest
// retained first and modules that retain as much in initialisation order,
// then the line of the whole program, "(total)", whose RETAINED is the sum
// of every module's bytes.
std::string SizeText(const FoundProgram& found, const ModuleCosts& costs);

// shadowed: NAME<TAB>USED<TAB>SHADOWED a line for each module that has
// shadowed object files, in initialisation order; its shadowed paths in
// search order, one a field (a TAB between two).
std::string ShadowedText(const FoundProgram& found);

}  // namespace quarvel::query
