// The link script of a link: the GNU ld script that names every input
// (startup object, module objects, libraries) and keeps the Mod2Key
// sections in the program.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "objinfo/FindProgram.h"
#include "output/LinkPaths.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace output {

// Why the link script was not written: the file could not be opened
// (the error is on err as well), an item cannot be written
// (LinkScriptItem's error), or the file could not be written or put in
// place.
enum class LinkScriptFault { kOpen = 1, kItem, kWrite };

// Writes the link script of found at path (paths.linkScript in a link) in
// one call: the INPUT lines (startup object, the module objects in
// initialisation order, libraries, one line each) and the SECTIONS line
// that keeps Mod2Key. The file is written beside path and put in place
// whole once it is complete, as OutputFile writes; the error (its code a
// LinkScriptFault) when it is not, after which nothing of it is left.
Expected<void> WriteLinkScript(const std::string& path, std::ostream& err,
                               const FoundProgram& found, const LinkPaths& paths,
                               std::span<const std::string> libraries);

// How an input file name is written in the link script. An object file
// names a file; a library is the user's own ld input spelling, so its
// leading "-l" (ld's library search) and a leading "=" or "$SYSROOT"
// (ld's sysroot prefix) keep their meaning.
enum class LinkItemKind { Object, Library };

// The item as ld's script syntax must see it: unchanged when ld reads it as
// one file name; in double quotes when it holds a character that the
// script syntax splits on or cannot begin a name with; an object item that
// ld would take for a library ("-l...") is quoted, and one that ld would
// put under the sysroot (leading "=" or "$SYSROOT") gets "./" in front.
// A name with a double quote cannot be written at all (ld's quoted names
// cannot hold one): the error names the file.
Expected<std::string> LinkScriptItem(std::string_view item, LinkItemKind kind);

}  // namespace output
}  // namespace quarvel
