// Fuzz target for the object-file key reader. Every input is taken as an ELF
// image in memory: the key section is sought as AccessObjInfo seeks it and
// the symbols are classified as AccessObjInfo classifies them. A fatal stop
// is the expected end for a malformed image; the sanitizers report anything
// else (a read outside the image, a crash, undefined behaviour).
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <span>

#include "objinfo/ObjectInfo.h"
#include "objinfo/KeySymbols.h"
#include "objinfo/ElfImage.h"
#include "support/Assertions.h"

namespace {

using quarvel::Elf32_Sym;
using quarvel::ElfImage;

void ReadKeys(const ElfImage& image) {
  quarvel::KeyScanInfo scan;
  scan.keySection = quarvel::FindKeySection(image);
  if (scan.keySection == 0) return;  // the reader stops here
  image.WalkSymbols([&scan](const Elf32_Sym& symbol, std::optional<std::string_view> name) {
    return quarvel::ProcessSymb(scan, symbol, name);
  });
}

// The walk also on images whose section scan stops early: no symbol can be
// in a key section beyond the 16-bit indices, so only the markers and the
// import keys are looked at.
void ClassifySymbols(const ElfImage& image) {
  quarvel::KeyScanInfo scan;
  scan.keySection = std::numeric_limits<std::uint32_t>::max();
  image.WalkSymbols([&scan](const Elf32_Sym& symbol, std::optional<std::string_view> name) {
    return quarvel::ProcessSymb(scan, symbol, name);
  });
}

template <typename Step>
void ExpectingStops(Step step) {
  try {
    step();
  } catch (const quarvel::FatalStop&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The assertion boxes and notes of the many expected stops are not wanted.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = ElfImage::Parse("fuzz.o", std::as_bytes(std::span(data, size)));
  if (!image) return 0;
  ExpectingStops([&] { ReadKeys(*image); });
  ExpectingStops([&] { ClassifySymbols(*image); });
  return 0;
}
