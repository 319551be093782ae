// What discovery can meet on its way through the import graph besides
// modules: the problems, each with what a front end needs to report it.
// Discovery reports every problem as it meets it and returns them all; only
// the front end turns them into error lines, status bits, stops and exit
// codes.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "model/Keys.h"
#include "support/Error.h"

namespace quarvel {
inline namespace objinfo {

// No object file for a module: none in any object directory, or the one
// found does not open (permission denied, an I/O error, a loop of links),
// or not as an ELF32 big-endian file.
struct MissingObject {
  std::string module;    // the name asked for
  std::string fileName;  // the file looked for, with its directory when one was found
  std::string reason;    // why the file found did not open; empty when none was found
  std::string importer;  // the module that imports it; empty for a root
};

// An object file that cannot be read: a malformed table, name or key symbol.
struct MalformedObject {
  std::string module;
  std::string fileName;
  Error error;  // the file, the fault (ObjectFault) and what is wrong
};

// An object file without an own key symbol.
struct NoKeyInfo {
  std::string module;  // the name asked for
  std::string fileName;
};

// No memory for a module's record.
struct OutOfMemory {
  std::string module;
};

// An import compiled against another key than the imported module's own.
struct MismatchedImport {
  std::string module;  // the imported module
  ModKey key;          // its own key
  std::string importer;
  ModKey expected;  // the key the importer was compiled against
};

// A module imported while it is still being entered: the import that closes
// the cycle. The chain of the cycle, from the importer back to the module,
// is the stack of modules being entered when the walk meets it (an observer
// reads it then); it is not kept, since the chains of a program can add up
// to the square of its modules.
struct ImportCycle {
  std::string importer;  // the module being entered most recently
  std::string module;    // the module met again
};

using Problem = std::variant<MissingObject, MalformedObject, NoKeyInfo, OutOfMemory,
                             MismatchedImport, ImportCycle>;

// The problem that the error of reading module's object file (for
// importer, empty for a root) is: a missing object, a malformed one, one
// without key information, or no memory.
Problem ProblemOf(std::string module, std::string importer, Error error);

// How the front ends word a malformed object file: the headline, the fixed
// text of the check that refused it (quarvel stops with it), the place of
// that stop (the step of the reader that refused the file), and before it a
// note that names the file and says what is wrong with it (empty when the
// headline says that itself). The one table from a reader's fault to its
// words and its place.
struct MalformedWording {
  std::string note;
  std::string headline;
  std::string_view place;
};
MalformedWording Wording(const MalformedObject& problem);

}  // namespace objinfo
}  // namespace quarvel
