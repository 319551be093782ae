// The context of one run of quarvel, in the groups the run uses: the
// diagnostics (error status and return code), the channels (the console
// streams) and the debug trace. What the run was asked is not here: the
// driver reads it once into a LinkOptions value, and the output files are
// the writers' own, each put in place whole or gone when its step ends.
// The driver owns it and passes it first to every operation of its own that
// needs it; nothing mutable is global. The core layers below take values
// and output channels, never the context.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "driver/FatalStop.h"
#include "support/Debugging.h"

namespace quarvel {
inline namespace driver {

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
  // In a quiet link: where the tools' warnings about quarvel's own text
  // go, which only a link that fails shows; none otherwise.
  std::ostream* toolNoise = nullptr;
  // In a quiet link: the error output as it stands, which it does not hold
  // back, for the lines that say what the run waits for; none otherwise.
  std::ostream* live = nullptr;

  // Where a line goes that the user must see while the run waits.
  std::ostream& Waits() { return live != nullptr ? *live : err; }
};

class Context {
 public:
  // programName: the basename of argv[0], which the assertion box and the
  // trace name. trace: where the trace's lines go, err when none (a quiet
  // link holds err back, but not the questions the trace asks).
  Context(std::ostream& out, std::ostream& err, std::istream* terminal = nullptr,
          std::string programName = "?", std::ostream* trace = nullptr)
      : programName(programName),
        channels(out, err, terminal),
        debug(terminal, trace != nullptr ? *trace : err, std::move(programName),
              [](Stop stop) { Halt(std::move(stop)); }) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const std::string programName;
  Diagnostics diag;
  Channels channels;
  Debugging debug;  // the trace: answers from the terminal, lines on err
};

}  // namespace driver
}  // namespace quarvel
