// Finding a program: given the program module's name and the object
// directories, the depth-first walk of the import graph from the roots
// (SystemRTS, CNewLib when the C library is asked for, the program module)
// that reads every module's object file and answers one FoundProgram.
//
// It prints nothing and ends no run: what a problem does is the front end's
// choice. A front end that shows the walk as it goes (quarvel's -verbose
// listing and its error lines, in the order of the walk) passes an observer.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "objinfo/FoundProgram.h"

namespace quarvel {
inline namespace objinfo {

// What a front end sees of the walk while it goes.
class ProgramObserver {
 public:
  virtual ~ProgramObserver() = default;
  // A module whose object file has just been read, before its imports are
  // walked (pre-order): the order of a verbose listing. Its imports are
  // as the object file names them.
  virtual void Entered(const FoundProgram& found, const FoundModule& module) = 0;
  // A problem, as the walk meets it. entered holds the modules being
  // entered, the most recent last: for an ImportCycle the chain of the
  // cycle runs from the back (the importer) to the module met again.
  virtual void Met(const FoundProgram& found, const Problem& problem,
                   std::span<const FoundModule> entered) = 0;
};

struct ProgramSearch {
  std::string program;                   // the program module's name
  std::vector<std::string> directories;  // object directory prefixes, in search order
  bool cLibrary = false;                 // CNewLib is a root, between SystemRTS and the program
  // What a missing object file does: the walk stops at the first one, or
  // goes on past them (the module is not found, and each further importer
  // of it is reported too).
  enum class Missing { Stop, GoOn };
  Missing missing = Missing::Stop;
  // Asked before each object file is read; true ends the walk (interrupted).
  std::function<bool()> stop = {};
  // The -debug trace: the name of each traced operation as it ends
  // ("NewModule ok").
  std::function<void(std::string_view)> traceExit = {};
  ProgramObserver* observer = nullptr;
  // Also look for each module's object file in the object directories after
  // the one it was found in (one more look a directory and module, which
  // the link does not pay for).
  bool shadowed = false;
  // Also read each module's section sizes, while its object file is open.
  bool sizes = false;
  // An existing file that the link will write over (its identity as
  // IdentityOf tells it): the modules whose object file it is are noted in
  // FoundProgram::writtenOver, from the fstat of their reads.
  std::optional<FileIdentity> written = std::nullopt;
};

FoundProgram FindProgram(const ProgramSearch& search);

}  // namespace objinfo
}  // namespace quarvel
