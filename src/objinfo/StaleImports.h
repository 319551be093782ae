// The importers compiled against another key of a module than the module's
// own: what quarvel's link and quarvel-query rebuild tell to recompile, and
// the mismatching imports that quarvel-query lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/Keys.h"
#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel {
inline namespace objinfo {

// "compiled against Counter 0C0000000001, which is now 0C0000000002".
std::string StaleReason(std::string_view imported, const ModKey& expected, const ModKey& now);

// An import whose expected key is not the found module's own, with its
// importer.
struct Mismatch {
  std::size_t importer;  // its place in FoundProgram::modules
  FoundImport import;
};

// The mismatching imports of found modules, in module order, then in each
// module's import order.
std::vector<Mismatch> Mismatches(const ProgramView& view);

struct StaleImporter {
  std::size_t module;  // its place in FoundProgram::modules
  std::string reason;  // the StaleReason of each of its stale imports, joined by "; "
};

// Every found module with an import whose expected key does not match the
// imported module's own key, in initialisation order (imports first).
std::vector<StaleImporter> StaleImporters(const ProgramView& view);

}  // namespace objinfo
}  // namespace quarvel
