// What a run takes from its host, read once at its start: the variables
// of its environment, the host directories that the AmigaOS assigns stand
// for, the program's name and directory, and the process's own facts.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {
inline namespace platform {

// What the run takes from its host, read once at its start: the host values
// of the assigns (each ends in "/" unless empty) and the program's name.
struct Environment {
  std::string toolPrefix;          // "SDK:gcc/bin/": put in front of "as" and "ld"
  std::string m2Lib;               // "M2Lv3:": the compiler's library of objects
  bool m2LibFromVariable = false;  // m2Lib is QUARVEL_M2LIB, not the default
  std::string programDir;          // "PROGDIR:": the directory of the program
  std::string tempDir;             // "T:" as a path, unchecked (see TempDir)
  std::string depFile;             // where a link writes its make rule; empty for none
  // QUARVEL_QUIET=1: a link that succeeds writes nothing on standard output
  // and leaves out the tools' warnings about quarvel's own text.
  bool quiet = false;
  std::string programName = "?";  // the basename of argv[0]
  // Where a program named without a "/" is looked up (FindExecutable):
  // PATH, or the system's default search path when PATH is unset.
  std::string searchPath;
};

// The environment of this process: PATH (SearchPathOf), QUARVEL_TOOLPREFIX
// (or the first of ppc-amigaos- and powerpc-linux-gnu- whose assembler is
// on that search path, else ppc-amigaos-), QUARVEL_M2LIB (or the library beside the program),
// /proc/self/exe (or argv0) for the program's directory, TMPDIR (or /tmp)
// for the private temporary directory quarvel-<uid>/, QUARVEL_DEPFILE for
// the make rule of a link, QUARVEL_QUIET for a quiet one.
Environment ReadEnvironment(std::string_view argv0);

// This process's identifier.
long ProcessId();

// True when standard input is a terminal, from which answers can be read.
bool StandardInputIsTerminal();

}  // namespace platform
}  // namespace quarvel
