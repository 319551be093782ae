// Fuzz target for the object-file key reader. Every input is taken as an ELF
// image in memory: the key section is sought as AccessObjInfo seeks it and
// the symbols are classified as AccessObjInfo classifies them. A refusal
// that names the file is the expected end for a malformed image; the
// sanitizers report anything else (a read outside the image, a crash,
// undefined behaviour).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "Require.h"
#include "objinfo/KeySymbols.h"
#include "objinfo/ObjectFault.h"
#include "objinfo/ObjectInfo.h"

namespace {

using quarvel::Elf32_Sym;
using quarvel::ElfImage;
using quarvel::Expected;
using quarvel::fuzz::Require;

constexpr std::string_view kName = "fuzz.o";

// A refusal names the file and says which check refused it.
void CheckRefusal(const Expected<void>& result) {
  if (result) return;
  const quarvel::Error& error = result.error();
  Require(quarvel::FaultOf(error) != quarvel::ObjectFault::kNone, "a refusal is numbered");
  Require(error.file == kName, "a refusal names the file");
  Require(!error.message.empty(), "a refusal says what is wrong");
}

// Classifies every symbol; the walk ends at the first refusal.
Expected<void> Classify(const ElfImage& image, quarvel::KeyScanInfo& scan) {
  return quarvel::ClassifySymbols(image, scan);
}

void ReadKeys(const ElfImage& image) {
  quarvel::KeyScanInfo scan;
  const Expected<std::uint32_t> keySection = quarvel::FindKeySection(image);
  if (!keySection) {
    CheckRefusal(keySection.error());
    return;
  }
  scan.keySection = *keySection;
  if (scan.keySection == 0) return;  // the reader stops here
  CheckRefusal(Classify(image, scan));
}

// The walk also on images whose section scan stops early: no symbol can be
// in a key section beyond the 16-bit indices, so only the markers and the
// import keys are looked at.
void ClassifySymbols(const ElfImage& image) {
  quarvel::KeyScanInfo scan;
  scan.keySection = std::numeric_limits<std::uint32_t>::max();
  CheckRefusal(Classify(image, scan));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = ElfImage::Parse(std::string(kName), std::as_bytes(std::span(data, size)));
  if (!image) {
    quarvel::ConsumeError(image);
    return 0;
  }
  ReadKeys(*image);
  ClassifySymbols(*image);
  return 0;
}
