#include "model/Keys.h"

#include <cstddef>

namespace quarvel {
inline namespace model {

bool KeyMatch(const ModKey& key1, const ModKey& key2) {
  return key1 == NullKey || key2 == NullKey || key1 == key2;
}

// Written digit by digit into a string of its final length (short enough to
// need no allocation): the json view writes one for every module and
// every import.
std::string KeyToHexStr(const ModKey& key) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(12, '0');
  std::size_t at = 0;
  for (const std::uint16_t word : key.w) {
    for (int shift = 12; shift >= 0; shift -= 4) text[at++] = kDigits[(word >> shift) & 0xF];
  }
  return text;
}

}  // namespace model
}  // namespace quarvel
