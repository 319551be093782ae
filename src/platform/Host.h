// The host side of the AmigaOS services: the assigns, file tests, path
// resolution, the program's name and process identifier. Every
// AmigaOS-specific decision of the POSIX build is made here and nowhere
// else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/Expected.h"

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

// Replaces a leading assign ("SDK:gcc/bin/", "M2Lv3:", "PROGDIR:", letter
// case ignored) with its host directory prefix; other names are returned
// unchanged. "T:" is not resolved here: it can be refused, so its users call
// TempDir and handle the refusal.
std::string ResolveAssign(const Environment& env, std::string_view amigaPath);

// A path typed on the command line: a leading "M2Lv3:", "T:" or "PROGDIR:"
// (letter case ignored) becomes the assign's host directory, as the program
// itself resolves it: "T:" the checked real path that TempDir answers, the
// one the link script is written in (when TempDir refuses it, the path as
// TMPDIR names it, and the link sequence, asking again, refuses the link
// before it writes anything); any other name, another device name
// included, is returned unchanged.
std::string ResolveTypedPath(const Environment& env, std::string_view typed);

// How the user can mend a refusal of "T:", the code of TempDir's error:
// by choosing another TMPDIR, or by removing what stands there (it is
// theirs).
enum class TempDirFault { kChooseAnother = 1, kRemovable };

// "T:": the private per-user temporary directory env.tempDir, created with
// mode 0700 when missing, as a path ending in "/". The error (naming the
// directory, its code a TempDirFault) when it is missing and cannot be
// made, or is refused: it must be a directory (not a symbolic
// link) of the user's own that group and others cannot write, and every
// directory above it up to "/" must be owned by root or the user and be
// writable by group or others only with the sticky bit set, so that no one
// else can rename or replace anything on the way to the files in it. A
// symbolic link on the way is refused when another user could replace or
// repoint it: one of another user's in a directory others may write, or
// any link in a directory of another user's or one that group or others
// may write without the sticky bit.
Expected<std::string> TempDir(const Environment& env);

// Whether path names an existing directory (a link to one counts).
bool IsDirectory(const std::string& path);

// The existence test of the object-file search: the path exists (file or
// directory) and may be read.
bool IsReadable(const std::string& path);

// The module names of the object files in the directory of the prefix dir
// (the current directory when empty): the names of its entries that end in
// ".o", without it, in byte order; none when the directory cannot be read.
std::vector<std::string> ObjectFileNames(const std::string& dir);

// The absolute path of an existing file or directory; empty on failure.
std::string FullPath(const std::string& path);

long ProcessId();

// True when standard input is a terminal, from which answers can be read.
bool StandardInputIsTerminal();

}  // namespace platform
}  // namespace quarvel
