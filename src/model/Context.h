// The context of one run, in three groups as the run uses them: the
// settings (the command line, and the host environment read once at the
// start), the diagnostics (error status and return code) and the channels
// (the console streams and the two output files).
// The front end owns it and passes it first to every operation that needs
// it; nothing mutable is global, and nothing below the front end reaches the
// process's standard streams except through the channels.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModuleCatalogue.h"
#include "platform/Host.h"
#include "platform/OutputFile.h"
#include "support/Debugging.h"

namespace quarvel {
inline namespace model {

struct Settings {
  platform::Environment env;  // the assigns and the program's name, read once

  std::string PgmModName;   // -infil, its name part
  std::string InfilDir;     // -infil, its device and directory part
  std::string InDir;        // -indir, ending in ":" or "/" unless empty
  std::string OutDir;       // -outdir, the same
  std::string MapFileName;  // -listmap
  std::int32_t MinStack = 0;
  MLList LinkLibList;  // -libname
  unsigned NumLinkLibs = 0;
  bool InclDbg = false;
  bool Verbose = false;
  bool VerbosePlus = false;
  bool DebugTrace = false;
  bool UseLibm = false;
  bool UseLibc = false;

  MLList PgmModList;                    // the program modules to link: the one named
  std::vector<std::string> ObjDirList;  // the object directory prefixes, in search order
};

struct Diagnostics {
  std::uint32_t ErrStatus = 0;  // bit n: error n has occurred
  int ReturnCode = 0;           // 0, 5 or 20; only ever raised
};

struct Channels {
  Channels(std::ostream& out, std::ostream& err, std::istream* terminal)
      : out(out), err(err), terminal(terminal) {}

  std::ostream& out;       // standard output: the console of the run
  std::ostream& err;       // standard error: notes, assertion boxes, the trace
  std::istream* terminal;  // the terminal's input; none without a terminal
  // Lines that help the user, written to err after everything the run
  // itself writes there.
  std::vector<std::string> hints;

  OutputFile StartupChan;
  OutputFile LnkChan;
};

class Context {
 public:
  Context(std::ostream& out, std::ostream& err, std::istream* terminal = nullptr,
          platform::Environment env = {})
      : channels(out, err, terminal), debug(terminal, err, env.programName) {
    settings.env = std::move(env);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Settings settings;
  Diagnostics diag;
  Channels channels;
  Debugging debug;  // the trace: answers from the terminal, lines on err
};

}  // namespace model
}  // namespace quarvel
