// File specs: splitting device:dir/name.ext into its parts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

void ClrFileSpec(FileSpec& spec);
// Whether the name part of a spec may hold the wildcard characters "#?|()".
enum class Wildcards { Refused, Allowed };
bool ExplodeFileName(std::string_view spec, Wildcards wildcards, FileSpec& result);

// Why ExplodeFileName refuses a spec: the part at fault, and a sentence
// that names it and the rule it breaks ("the directory 'prøg' holds 'ø', a
// character outside ASCII; a path here may hold only ...").
struct SpecFault {
  enum class Part { Device, Directory, Name, Extension, Whole };
  Part part;
  std::string reason;
};

// The fault of spec; none when ExplodeFileName accepts it.
std::optional<SpecFault> FileSpecFault(std::string_view spec, Wildcards wildcards);

}  // namespace support
}  // namespace quarvel
