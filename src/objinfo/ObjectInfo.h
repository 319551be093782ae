// Object-file access: reads a module's name, own key, imports and bodies
// from its object file into a new module record of the catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/Context.h"
#include "objinfo/ElfImage.h"
#include "objinfo/Problems.h"
#include "support/Expected.h"

namespace quarvel {

// Where AccessObjInfo reports a problem that does not keep the module out of
// the catalogue: an own key that differs from the expected one.
using ProblemSink = std::function<void(Problem)>;

// Finds name + ".o" in ctx.settings.ObjDirList, reads its key symbols and
// checks its own key against expectedKey, the key that importer (empty for
// a root) was compiled against; NullKey matches any key. On success, name
// becomes the name in the file's own key symbol, the new record is answered
// (for the caller to append to ModuleList), the module is pushed on
// ctx.catalogue.EnteredList and counted in one body counter; a key mismatch
// is reported to report before the record is made, and the module is
// recorded all the same. Otherwise the problem is answered: MissingObject,
// MalformedObject, NoKeyInfo or OutOfMemory. The file is closed on every way
// out.
Expected<std::unique_ptr<ModuleInfo>, Problem> AccessObjInfo(Context& ctx, std::string& name,
                                                             const ModKey& expectedKey,
                                                             std::string_view importer,
                                                             const ProblemSink& report);

// A fresh record with name and key, every other field empty; none when no
// memory can be had for it. The trace shows which.
std::unique_ptr<ModuleInfo> NewModule(Debugging& debug, std::string_view name, const ModKey& key);

// Index of the SHT_NOBITS section named "Mod2Key", 0 when there is none.
// The section-name table is the SHT_STRTAB section whose own name reads
// ".shstrtab"; the header's e_shstrndx is not used. A section header or
// name outside the file, or no section-name table, is a failure of the file.
Expected<std::uint32_t> FindKeySection(const ElfImage& elf);

}  // namespace quarvel
