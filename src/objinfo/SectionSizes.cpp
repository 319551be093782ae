/*
 * Sums the sizes of loaded sections into three totals in one pass over the section headers,
 * stopping at the first header it cannot get.
 */
#include "objinfo/SectionSizes.h"

#include <string>

#include "objinfo/ObjectFault.h"

namespace quarvel {
inline namespace objinfo {
Expected<SectionSizes> ReadSectionSizes(const ElfImage& image) {
  SectionSizes sizes;
  // Index 0 is ELF's reserved null section.
  for (std::uint32_t i = 1; i < image.SectionCount(); ++i) {
    const std::optional<Elf32_Shdr> header = image.GetSectionHeader(i);
    if (!header) return SectionOutsideError(image.name(), i);
    const std::uint32_t flags = header->sh_flags;
    if ((flags & SHF_ALLOC) == 0) continue;
    const std::uint32_t type = header->sh_type;
    // Tested before the type, so an executable SHT_PROGBITS section counts as text, not data.
    if ((flags & SHF_EXECINSTR) != 0) {
      sizes.text += header->sh_size;
    } else if (type == SHT_PROGBITS) {
      sizes.data += header->sh_size;
    } else if (type == SHT_NOBITS) {
      sizes.bss += header->sh_size;
    }
  }
  return sizes;
}

}  // namespace objinfo
}  // namespace quarvel
