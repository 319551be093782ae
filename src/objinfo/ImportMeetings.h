// The second walk of a found program: every meeting of a module through an
// import, in the order the discovery walk met them, on the value and its
// import graph alone (no object file is read again).
#pragma once

#include <functional>

#include "objinfo/FoundProgram.h"
#include "objinfo/ImportGraph.h"

namespace quarvel {
inline namespace objinfo {

// Every import of a found module that the walk met as an import of a module
// already found, or entered for the first time, with its importer, in the
// order the walk met them, which is the order of each module's importers in
// quarvel's key-mismatch report. The roots are the modules entered from no
// importer, in their order.
// Imports of modules not found, and those met while the module was being
// entered (which close a cycle), are left out.
using MeetingVisitor = std::function<void(const FoundModule& importer, const FoundImport& import)>;
void ForEachMeeting(const ProgramView& view, const MeetingVisitor& visit);

}  // namespace objinfo
}  // namespace quarvel
