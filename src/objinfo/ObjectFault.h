// Why the object file of a module could not be used: the codes of the
// errors of the object-file reader (Error::code). The reader names the file
// and says what is wrong with it; the code tells the front ends which check
// refused it, as each reports the checks in its own way.
#pragma once

#include <cstdint>
#include <string>

#include "support/Error.h"

namespace quarvel {
inline namespace objinfo {

enum class ObjectFault : int {
  kNone = 0,  // an error of another layer, such as the file system's
  // The module cannot be had: no object file in any object directory, or
  // the one found does not open, or not as an ELF32 big-endian file.
  kNotFound,
  kUnreadable,
  // The file has no own key symbol, or there is no memory for its module.
  kNoKeyInfo,
  kNoMemory,
  // A malformed file: the symbol table or a symbol (its section, its name).
  kSymbolTable,
  // A section header whose section lies outside the file.
  kSectionOutside,
  // The section-name table: it does not end in a zero byte, there is none,
  // or a section's name is no text of it.
  kNameTableEnd,
  kNoNameTable,
  kSectionName,
  // Not a PowerPC relocatable object (another machine, a linked program).
  kObjectKind,
  // No Mod2Key section, one at an index that symbols cannot name, or only
  // one of another type than SHT_NOBITS.
  kNoKeySection,
  kKeySectionIndex,
  kKeySectionType,
  // No Mod2Key section in an object that link-time optimisation made: its
  // code and its key symbols are the compiler's intermediate form.
  kLtoObject,
  // A symbol of the Mod2Key section that is no key symbol, or a second one.
  kNotAKeySymbol,
  kSecondKeySymbol,
};

inline Error ObjectError(std::string file, ObjectFault fault, std::string message) {
  return NumberedError(std::move(file), fault, std::move(message));
}

// The error of a section header whose section lies outside the file.
inline Error SectionOutsideError(std::string file, std::uint32_t index) {
  return ObjectError(std::move(file), ObjectFault::kSectionOutside,
                     "section " + std::to_string(index) + " extends past the end of the file");
}

// The reader's refusal of error; kNone for an error of another layer.
inline ObjectFault FaultOf(const Error& error) {
  return error.CodeAs<ObjectFault>().value_or(ObjectFault::kNone);
}

}  // namespace objinfo
}  // namespace quarvel
