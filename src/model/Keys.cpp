#include "model/Keys.h"

#include <cstddef>

namespace quarvel {
inline namespace model {

void AppendKeyHex(std::string& text, const ModKey& key) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const std::uint16_t word : key.w) {
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(word >> shift) & 0xF];
  }
}

std::string KeyToHexStr(const ModKey& key) {
  std::string text;
  text.reserve(12);  // short enough to need no allocation
  AppendKeyHex(text, key);
  return text;
}

}  // namespace model
}  // namespace quarvel
