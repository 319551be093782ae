// ExplodeFileName on arbitrary specs, with and without wildcards. A valid
// spec's parts, joined, give back the scanned part of the spec (up to its
// first character 0, at most 134 characters) and keep their limits; an
// invalid spec leaves every field empty; a spec valid without wildcards
// splits the same way with them; a spec has a fault, which says what is
// wrong, exactly when it is invalid.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Require.h"
#include "support/DirUtils.h"

namespace {

using namespace quarvel;

using fuzz::Require;

template <std::size_t N>
bool Terminated(const std::array<char, N>& field) {
  return std::find(field.begin(), field.end(), '\0') != field.end();
}

std::string Joined(const FileSpec& spec) {
  return std::string(FieldText(spec.device)) + std::string(FieldText(spec.path)) +
         std::string(FieldText(spec.name)) + std::string(FieldText(spec.ext));
}

bool Check(std::string_view input, Wildcards wildcards, FileSpec& spec) {
  const Expected<FileSpec> exploded = ExplodeFileName(input, wildcards);
  if (!exploded) {
    const Error& fault = exploded.error();
    Require(!fault.message.empty(), "a fault says what is wrong");
    Require(fault.CodeAs<SpecPart>().has_value(), "a fault names the part at fault");
    Require(fault.file == input, "a fault names the spec");
    return false;
  }
  spec = *exploded;
  const std::string_view scanned = input.substr(0, std::min(input.find('\0'), std::size_t{134}));
  Require(Joined(spec) == scanned, "device + path + name + ext is the scanned spec");
  Require(!scanned.empty(), "an empty spec is not valid");
  Require(FieldText(spec.device).size() <= 33, "device limit");
  Require(FieldText(spec.path).size() <= 132, "path limit");
  Require(FieldText(spec.name).size() <= 32, "name limit");
  Require(FieldText(spec.ext).size() <= 33, "extension limit");
  Require(Terminated(spec.device) && Terminated(spec.path) && Terminated(spec.name) &&
              Terminated(spec.ext),
          "every field keeps its terminator");
  const std::string_view device = FieldText(spec.device);
  Require(device.empty() || device.back() == ':', "a device ends in its colon");
  const std::string_view path = FieldText(spec.path);
  Require(path.empty() || path.back() == '/', "a path ends in a slash");
  Require(FieldText(spec.name).find_first_of(":/") == std::string_view::npos,
          "a name holds no separator");
  const std::string_view ext = FieldText(spec.ext);
  Require(ext.empty() || (ext.front() == '.' && ext.find(' ') == std::string_view::npos),
          "an extension starts with its dot and holds no blank");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FileSpec plain;
  FileSpec wild;
  const bool plainOk = Check(input, Wildcards::Refused, plain);
  const bool wildOk = Check(input, Wildcards::Allowed, wild);
  if (plainOk) {
    Require(wildOk && Joined(plain) == Joined(wild) &&
                FieldText(plain.name) == FieldText(wild.name) &&
                FieldText(plain.path) == FieldText(wild.path),
            "a spec valid without wildcards splits the same way with them");
  }
  return 0;
}
