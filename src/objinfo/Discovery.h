// Module discovery, the core that every front end shares: given the
// settings and the roots, the depth-first walk of the import graph that
// fills the catalogue (ModuleList in initialisation order, each module with
// its object file, key, bodies, imports with their expected keys, and the
// importers that met it) and meets the problems on the way: missing
// objects, malformed files, key mismatches and import cycles.
//
// The walk reports each module as it enters it and each problem as it
// meets it to an observer, in the order of the walk, and returns the
// problems. It prints nothing and ends no run: the front end decides what a
// problem does (quarvel prints the listing and the error lines from the
// observer, and stops after the walk where the walk stopped).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Context.h"
#include "objinfo/Problems.h"

namespace quarvel {

struct DiscoveryOptions {
  // What a missing object file does: quarvel stops at the first one; a front
  // end that lists every missing module goes on past them (the module is not
  // catalogued, and each further importer of it is reported too).
  enum class Missing { Stop, GoOn };
  Missing missing = Missing::Stop;
};

class DiscoveryObserver {
 public:
  virtual ~DiscoveryObserver() = default;
  // A module whose object file has just been read, before its imports are
  // walked (pre-order): the order of a verbose listing.
  virtual void Entered(const ModuleInfo& module) = 0;
  // A problem, as the walk meets it. During the call, ctx.catalogue's
  // EnteredList is the stack of modules being entered, the most recent
  // first: for an ImportCycle, the chain of the cycle runs from its first
  // node (the importer) to the node of the module met again.
  virtual void Met(const Problem& problem) = 0;
};

struct Discovery {
  std::vector<Problem> problems;  // in the order the walk met them
  // For each module of ModuleList, in its order, the record of the importer
  // the walk entered it from (one of ModuleList's); none for a root. The
  // chain of an import cycle runs from its importer along these to its
  // module.
  std::vector<const ModuleInfo*> enteredFrom;
  // The walk ended at the last problem: a malformed file, an object file
  // without key information, no memory, or (unless going on past them) a
  // missing object file.
  bool stopped = false;
};

// Walks the roots in order, each with no importer and NullKey, from an empty
// catalogue, and answers the problems met. The catalogue is
// ctx.catalogue: ModuleList in initialisation order (the post-order of the
// walk) and the body counters; EnteredList is empty again unless the walk
// stopped. The object directories are ctx.settings.ObjDirList.
Discovery Discover(Context& ctx, std::vector<std::string> roots,
                   const DiscoveryOptions& options = {}, DiscoveryObserver* observer = nullptr);

// The name of a record; empty for none (the importer of a root).
std::string_view NameOf(const ModuleInfo* module);

// The roots of a program's link: "SystemRTS", "CNewLib" when the C library
// was asked for, and the program module.
std::vector<std::string> ProgramRoots(const Settings& settings, std::string program);

}  // namespace quarvel
