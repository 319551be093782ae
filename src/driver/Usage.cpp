/*
 * Answers a command line made of a single help or version word, so that no link is started for it.
 * GnuFormAnswer compares the word and returns the text to print, taken from QuarvelUsage or
 * VersionText, or no value, which tells main to go on with an ordinary run. Nothing here prints or
 * keeps state, so the functions can be called in any order.
 */
#include "driver/Usage.h"

#include "driver/CommandLine.h"
#include "support/TextTokens.h"

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION is set by the build"
#endif

namespace quarvel {
inline namespace driver {

// Apart from -version the words are matched by exact case, so -H or -v gets no value. Neither does
// -help, which is left to the ordinary command line.
std::optional<std::string> GnuFormAnswer(int argc, const char* const* argv) {
  // argc counts the program's name, so 2 means exactly one word: "quarvel --help" is answered,
  // "quarvel --help PROGRAM" has argc 3 and is not. The test also guards the read of argv[1].
  if (argc != 2) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return std::string(QuarvelUsage());
  // The template's -version switch, whose keyword is matched as every
  // keyword is, letter case ignored.
  if (word == "--version" || word == "-V" || EqualsNoCase(word, "-version")) return VersionText();
  return std::nullopt;
}

// QUARVEL_VERSION must expand to something a std::string can append, such as a string literal; the
// version line starts after the banner's line break.
std::string VersionText() {
  return std::string(kBanner) + "\nquarvel " + QUARVEL_VERSION +
         ", the link step of the Modula-2 compiler, built for this host\n";
}

// The view refers to a string literal, which lasts as long as the program, so callers may keep it.
// In the raw text a closing parenthesis directly before a double quote would end it early.
std::string_view QuarvelUsage() {
  return R"(Usage: quarvel [-infil] PROGRAM [OPTIONS]

Links the Modula-2 program whose program module is PROGRAM: finds the object
file of every module it imports, checks that every importer was compiled
against the key of the module it imports, writes the startup routine
(PROGRAM_start.asm), runs the assembler, writes the link script and runs ld.

Options (a keyword's value may also follow "=": -indir=DIR):
  PROGRAM, -infil PROGRAM  the program module; its directory is searched first
  -indir DIR               one more object directory, searched after it
  -outdir DIR              where the startup source, the program and the map go
  -stack BYTES             the minimum stack size of the program
  -g, -incldbg             keep local symbols (otherwise ld is given -x)
  -libname LIB             a library to link (libm.a, libc.so select runtime hooks)
  -listmap FILE            have ld write a link map FILE in the output directory
  -listfil FILE            accepted and ignored
  -verbose, -verbose+      list the modules as they are found (+: keys, imports)
  -debug                   step through the run on the terminal
  -version                 print what --version prints and link nothing
  -help                    print the template of the command line and go on
  --help, -h               this text (as the only word)
  --version, -V            the banner and this build's version (as the only word)

Environment:
  QUARVEL_TOOLPREFIX  put in front of "as" and "ld" (default ppc-amigaos- or
                      powerpc-linux-gnu-, whichever assembler is on PATH)
  QUARVEL_M2LIB       the library of object files, "M2Lv3:" (default
                      lib/m2lv3/ beside the directory of quarvel)
  TMPDIR              where the private directory quarvel-UID/ of the link
                      script is made (default /tmp)
  QUARVEL_DEPFILE     a file for the make rule of a successful link
  QUARVEL_QUIET       1: a link that succeeds writes nothing on standard
                      output and leaves out the tools' warnings about
                      quarvel's own text

Object files are looked for as MODULE.o in: the program module's directory,
-indir, the library ("M2Lv3:"), and the current directory (when the program
module was named with a directory). A path may begin with M2Lv3:, T: or
PROGDIR:, which are resolved to the host directories.

Exit status: 0 after a clean link; 5 after an error (the closing line
"Quarvel done ErrStatus: XXXX" shows which); 20 when memory ran out or the
run stopped without another error.

See quarvel(1), and quarvel-query(1) for the import graph, the catalogue as
JSON and what to recompile.
)";
}

}  // namespace driver
}  // namespace quarvel
