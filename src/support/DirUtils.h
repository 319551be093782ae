// File specs: splitting device:dir/name.ext into its parts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace support {

// Four fixed-size fields; each holds its text followed by a character 0
// unless the text fills the array.
struct FileSpec {
  std::array<char, 34> device{};
  std::array<char, 133> path{};
  std::array<char, 33> name{};
  std::array<char, 34> ext{};
};

// The text of one field (up to its terminator or the end of the array).
std::string_view FieldText(const auto& field) {
  std::string_view text(field.data(), field.size());
  return text.substr(0, text.find('\0'));
}

// Whether the name part of a spec may hold the wildcard characters "#?|()".
enum class Wildcards { Refused, Allowed };

// The part of a spec at fault, the code of ExplodeFileName's error.
enum class SpecPart { Device, Directory, Name, Extension, Whole };

// The parts of spec; the error (naming spec, its code the SpecPart at
// fault) when the spec is refused, its message a sentence that names the
// part and the rule it breaks ("the directory 'prøg' holds 'ø', a
// character outside ASCII; a path here may hold only ...").
Expected<FileSpec> ExplodeFileName(std::string_view spec, Wildcards wildcards);

}  // namespace support
}  // namespace quarvel
