// What a module's object file puts into the linked program, by kind, from
// its section headers: the bytes of the sections that are loaded
// (SHF_ALLOC). Sections that the link does not load (symbols, relocations,
// debugging information, the key section unless it is allocated) count
// nowhere, and neither do loaded sections of other types (notes,
// initialisation arrays).
#pragma once

#include <cstdint>

#include "objinfo/ElfImage.h"
#include "support/Expected.h"

namespace quarvel {
inline namespace objinfo {

struct SectionSizes {
  std::uint64_t text = 0;  // loaded sections with SHF_EXECINSTR
  std::uint64_t data = 0;  // other loaded SHT_PROGBITS sections, read-only data included
  std::uint64_t bss = 0;   // other loaded SHT_NOBITS sections

  std::uint64_t Total() const { return text + data + bss; }
  SectionSizes& operator+=(const SectionSizes& other) {
    text += other.text;
    data += other.data;
    bss += other.bss;
    return *this;
  }
};

// The sizes of image's sections; the error (ObjectFault::kSectionOutside)
// names the file and the section when a section lies outside the file.
Expected<SectionSizes> ReadSectionSizes(const ElfImage& image);

}  // namespace objinfo
}  // namespace quarvel
