// Graphviz dot run directly on a graph's DOT text to draw it as SVG: the
// text goes to a temporary file in the private temporary directory, dot
// writes the SVG to standard output or to a second temporary, and what dot
// says goes to a third, shown with the names the user knows in place of the
// temporaries'. The temporaries are removed however the run ends.
#pragma once

#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel::query {

// What a run of dot made.
struct DotRun {
  // What dot said on its error output, each temporary's name replaced by
  // the name shown for the output; empty when it did not start.
  std::string said;
  // The SVG text when it went to a temporary; empty when dot wrote it to
  // standard output. The error when a temporary could not be made or read,
  // dot could not be run (its message then ends in the advice to install
  // Graphviz when there is no dot) or dot failed, its message to follow
  // "quarvel-query: "; the interrupt error when the run was interrupted.
  Expected<std::string> svg;
};

// Runs dot, found on searchPath, on the DOT text dot in tempDir (the
// checked "T:", ending in "/"): to standard output when toStandardOutput
// (which the caller has flushed), else to a temporary whose text is
// answered. shown names the output in dot's messages.
DotRun RunDot(std::string_view dot, const std::string& tempDir, std::string_view searchPath,
              bool toStandardOutput, std::string_view shown);

}  // namespace quarvel::query
