// Object-file access: reads a module's name, own key, imports and bodies
// from its object file into a new module record of the catalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "diag/Diagnostics.h"
#include "model/Context.h"
#include "objinfo/ElfImage.h"

namespace quarvel {

// The result of AccessObjInfo for an object file without an own key symbol.
inline constexpr ErrCode kErrNoKeyInfo = 1;

// Results of NewModule.
inline constexpr int kNewModuleOk = 0;
inline constexpr int kNewModuleNoMemory = 3;

// Finds name + ".o" in ctx.settings.ObjDirList, reads its key symbols and checks its
// own key against expectedKey (NullKey matches any key). Results:
//   0  not found or not an ELF32 big-endian file (error 0 printed)
//   1  no own key symbol (shown on the debug trace)
//   4  no memory for the record (error 4 printed)
//   5  own key differs from expectedKey (error 5 printed)
//  16  success
// On 5 and 16, name becomes the name in the file's own key symbol, info
// holds the new record (to be appended to ModuleList by the caller) and the
// module is pushed on ctx.catalogue.EnteredList. Malformed files stop the run; the
// file is closed on every way out.
ErrCode AccessObjInfo(Context& ctx, std::string& name, const ModKey& expectedKey,
                      std::unique_ptr<ModuleInfo>& info);

// A fresh record with name and key; kNewModuleNoMemory when it cannot be had.
int NewModule(Context& ctx, std::string_view name, const ModKey& key,
              std::unique_ptr<ModuleInfo>& info);

// Index of the SHT_NOBITS section named "Mod2Key", 0 when there is none.
// The section-name table is the SHT_STRTAB section whose own name reads
// ".shstrtab"; the header's e_shstrndx is not used.
std::uint32_t FindKeySection(const ElfImage& elf);

}  // namespace quarvel
