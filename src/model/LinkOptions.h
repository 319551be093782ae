// What a link was asked: the command line and the host environment, read
// once by the front end before anything else is done and not changed after.
// The link's paths and the tool command lines are made from it, and the
// writers read their options from it; nothing below the front end parses
// the command line or reads the environment again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Environment.h"

namespace quarvel {
inline namespace model {

struct LinkOptions {
  platform::Environment env;  // the assigns, the tool prefix, the depfile, read once

  std::string program;     // -infil, its name part: the program module
  std::string programDir;  // -infil, its device and directory part
  std::string inDir;       // -indir, ending in ":" or "/" unless empty
  std::string outDir;      // -outdir, the same
  std::string mapFile;     // -listmap; empty when no map is asked for
  // The object directory prefixes, in search order (ObjectDirectoriesOf).
  std::vector<std::string> objectDirectories;
  std::vector<std::string> libraries;  // -libname, a typed assign resolved
  bool usesLibm = false;               // a library is libm.a
  bool usesLibc = false;               // a library is libc.so
  std::int32_t minStack = 0;           // -stack
  bool inclDbg = false;                // -g: ld keeps the local symbols
  bool verbose = false;                // -verbose (also set by -verbose+)
  bool verbosePlus = false;            // -verbose+
  bool debugTrace = false;             // -debug
};

}  // namespace model
}  // namespace quarvel
