// The runs of the platform's GNU assembler and GNU ld: the command lines,
// their echo on the console, and the judgement of the return code. A tool
// writes its outputs (the startup object, the program, the map file) in a
// tool directory of the run's own (platform/ToolDir.h), where no one else
// can put anything at their names, and each is renamed into place once the
// tool has succeeded: a failed run (a non-zero status, an interrupt, a
// signal) leaves the file linked before as it was, and no half-written one
// at the name. What a failed run does to the link is the driver's
// decision.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/LinkOptions.h"
#include "output/LinkPaths.h"
#include "platform/ToolDir.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// The command line of a tool run, made once for a link. The arguments are
// kept twice, as the text that the console echoes and as the words that
// the tool receives, built from the same pieces, so that the echo shows
// exactly the words the tool gets; but for the link script, which the echo
// names with "T:" as TMPDIR names it while ld gets the real path that was
// checked, so that a link on the way that is repointed later cannot hand
// ld another file.
// The words of ld's and as's outputs, though, are echoed as their names
// and handed to the tool as names in its tool directory.
struct ToolCommand {
  // A file the tool writes: the word that names it, and where it goes.
  struct Output {
    std::size_t word = 0;
    std::string target;
    bool keptOnFailure = false;  // put in place after a failed run too (the map file)
  };

  std::string tool;         // "as" or "ld", as messages name it
  std::string program;      // the tool prefix and the tool, as echoed
  std::string path;         // the program as it is started ("PROGDIR:" resolved)
  std::string searchPath;   // where a path without a "/" is looked up (the run's)
  std::string processName;  // the name the child runs under ("Quarvel-as")
  std::string text;         // the arguments as echoed, each after its separator
  std::vector<std::string> words;
  std::vector<Output> outputs;
  // Files the tool reads that an earlier run put in place (the startup
  // object): its outputs are put in place only if these are still there.
  std::vector<platform::PlacedFile> held;
  bool sync = false;  // each output's data is written to the disk before its rename
  // The file of quarvel's own text that the tool reads, as the tool is
  // given it (the startup source, the link script), and, in a quiet link,
  // the file that the tool's error output goes to until the run shows it.
  std::string ownText;
  std::string errorFile;

  // Appends separator and word to the text, and word as one argument.
  void Add(std::string_view separator, std::string word);
  // Adds a file name; a relative name that begins with "-" gets "./" in
  // front, so that the tool cannot take it for an option.
  void AddFile(std::string_view separator, std::string name);
  // Adds a file that the echo shows as echoed and the tool gets as name.
  void AddFile(std::string_view separator, std::string echoed, std::string name);
  // Adds a file that the tool writes, echoed as name.
  void AddOutput(std::string_view separator, std::string name, bool keptOnFailure = false);
};

// The assembler's command: the startup source into the startup object.
ToolCommand AssemblerCommand(const LinkOptions& options, const LinkPaths& paths);

// ld's command: the program from the link script, with the symbol
// definition for the requested library, -x unless options.inclDbg and the
// map file when one was asked for.
ToolCommand LinkerCommand(const LinkOptions& options, const LinkPaths& paths);

// Whether a line of the tool's error output is its warning about quarvel's
// own text, which every link gets and which is harmless: the assembler's
// "invalid register expression" on a line of the startup source (which
// writes %r0 where the instruction reads it as the value 0, as meant), and
// ld's "contains output sections; did you forget -T?" for the link script
// (given to ld as an input file on purpose, to add to its default script).
bool IsOwnTextWarning(const ToolCommand& command, std::string_view line);

// The error output of a tool, line by line: to noise each line that
// IsOwnTextWarning, and the assembler's "FILE: Assembler messages:" line
// when every line under it is; every other line to err.
void SortToolErrors(const ToolCommand& command, std::string_view text, std::ostream& err,
                    std::ostream& noise);

// Runs command, echoed on out, and puts its outputs in place; why it failed
// goes to err. The files put in place, in the order of command.outputs
// (but one that the tool did not write, and one that it writes where it
// stands: a device or a FIFO of the user's own, or standard output). The
// error (naming the tool's path) unless it was started and returned 0, the
// error of a held file that is no longer as it was put in place, or of an
// output that cannot be; an interrupt error (Error::interrupted) when the
// run was interrupted before it started. With noise and the command's
// errorFile (a quiet link), the tool's error output goes to that file and,
// once the tool has ended, to err and noise as SortToolErrors sorts it; the
// file is removed.
Expected<std::vector<platform::PlacedFile>> RunTool(const ToolCommand& command, std::ostream& out,
                                                    std::ostream& err,
                                                    std::ostream* noise = nullptr);

}  // namespace output
}  // namespace quarvel
