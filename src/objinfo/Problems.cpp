/*
 * Turns an error from reading an object file into a problem to report, and a malformed-file
 * problem into its wording. Both steps switch on the ObjectFault code, never on message text.
 * ProblemOf stores the whole error in a MalformedObject, and Wording later takes the code, text
 * and file name from it.
 */
#include "objinfo/Problems.h"

#include "objinfo/ObjectFault.h"

namespace quarvel {
inline namespace objinfo {

// The importer is kept only for a missing or unreadable object. An error of another layer (kNone)
// falls to the default and counts as malformed.
Problem ProblemOf(std::string module, std::string importer, Error error) {
  switch (FaultOf(error)) {
    case ObjectFault::kNotFound:
      // The empty reason sets a file that was not found apart from an unreadable one, which
      // carries its message.
      return MissingObject{std::move(module), std::move(error.file), "", std::move(importer)};
    case ObjectFault::kUnreadable:
      return MissingObject{std::move(module), std::move(error.file), std::move(error.message),
                           std::move(importer)};
    case ObjectFault::kNoKeyInfo:
      return NoKeyInfo{std::move(module), std::move(error.file)};
    case ObjectFault::kNoMemory:
      return OutOfMemory{std::move(module)};
    default: {
      // Copied, not moved: the error is stored too, and Wording still reads its file name.
      std::string file = error.file;
      return MalformedObject{std::move(module), std::move(file), std::move(error)};
    }
  }
}

MalformedWording Wording(const MalformedObject& problem) {
  const Error& error = problem.error;
  // For faults whose fixed headline names neither file nor details, so the error's full text goes
  // along as the note.
  const auto noted = [&error](std::string headline, std::string_view place) {
    return MalformedWording{error.Text(), std::move(headline), place};
  };
  switch (FaultOf(error)) {
    case ObjectFault::kSectionOutside:
      return noted("GetSectionHeader FAIL", "ObjInfo.SectionHeader");
    case ObjectFault::kNameTableEnd:
      return noted("GetElfString FAIL", "ObjInfo.FindSectionNameTable");
    case ObjectFault::kSectionName:
      return noted("GetElfString FAIL", "ObjInfo.FindKeySection");
    case ObjectFault::kNoNameTable:
      return noted(".shstrtab not found", "ObjInfo.FindSectionNameTable");
    case ObjectFault::kObjectKind:
      return noted("Not a PowerPC relocatable obj file", "ObjInfo.CheckObjectKind");
    case ObjectFault::kKeySectionIndex:
      return noted("Mod2Key section index out of range", "ObjInfo.ReadKeySymbols");
    case ObjectFault::kNotAKeySymbol:
      return noted("BUG: TstKeySymbol fail in KeySection", "QuarvelKeys.ProcessSymb");
    case ObjectFault::kSecondKeySymbol:
      return noted("More than one own key symbol in KeySection", "QuarvelKeys.ProcessSymb");
    case ObjectFault::kNoKeySection:
    case ObjectFault::kKeySectionType:
    case ObjectFault::kLtoObject: {
      // quarvel's stop is the same; the note tells a section of another
      // type, or an object for link-time optimisation.
      const bool noted = FaultOf(error) != ObjectFault::kNoKeySection;
      // For kNoKeySection in "A.o" the note is empty and the headline reads "A.o -> No section
      // "Mod2Key" in obj file".
      return {noted ? error.Text() : "", error.file + " -> No section \"Mod2Key\" in obj file",
              "ObjInfo.ReadKeySymbols"};
    }
    case ObjectFault::kSymbolTable:
    default:  // the symbol table or a symbol: the headline names the file and the fault
      return {"", error.Text(), "ElfFile.Fail"};
  }
}

}  // namespace objinfo
}  // namespace quarvel
