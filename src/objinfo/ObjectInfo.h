// Object-file access: finds a module's object file in the object directories
// and reads its name, own key, imports and bodies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "objinfo/ElfImage.h"
#include "objinfo/KeySymbols.h"
#include "objinfo/ObjectDirectories.h"
#include "objinfo/SectionSizes.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace objinfo {

// What the object file of a module tells, as it was read.
struct ObjectRead {
  std::string path;           // the file as opened
  std::size_t directory = 0;  // the object directory it was found in
  FileIdentity file;          // which file that was, as its fstat told
  std::uint32_t owner = 0;    // the user it belongs to
  KeyScanInfo scan;           // its own name and key, its imports and bodies
  SectionSizes sizes;         // its loaded bytes, when they were asked for
};

// Whether ReadObjectInfo also reads the sizes of the file's sections, while
// the file is open.
enum class ReadSizes { No, Yes };

// Finds name + ".o" in the object directories, in order, and reads its key
// symbols. Only a path that leads to no file sends the search to the next
// directory. Otherwise the error (ObjectFault): kNotFound (the file is the
// bare file name), kUnreadable (a file that is there and does not open, or
// no ELF32 big-endian file; the message says why),
// a malformed file's fault, or kNoKeyInfo. The file is closed on every way
// out.
Expected<ObjectRead> ReadObjectInfo(std::span<const std::string> directories, std::string_view name,
                                    ReadSizes sizes = ReadSizes::No);
// The same in the directories of search, which a walk keeps for all its
// modules: each module costs the open, fstat, read and close of its file,
// and a try of a directory that may hold it only until that directory's
// listing says it does not.
Expected<ObjectRead> ReadObjectInfo(ObjectFileSearch& search, std::string_view name,
                                    ReadSizes sizes = ReadSizes::No);

// Index of the SHT_NOBITS section named "Mod2Key", 0 when there is none;
// when only sections of other types bear the name, an error that says so.
// The section-name table is the SHT_STRTAB section whose own name reads
// ".shstrtab"; the header's e_shstrndx is not used. A section header or
// name outside the file, or no section-name table, is an error of the file.
Expected<std::uint32_t> FindKeySection(const ElfImage& elf);

}  // namespace objinfo
}  // namespace quarvel
