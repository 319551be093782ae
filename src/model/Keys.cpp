#include "model/Keys.h"

#include <array>
#include <cstddef>

namespace quarvel {
inline namespace model {

void AppendKeyHex(std::string& text, const ModKey& key) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Put together in place and appended at once: a JSON catalogue writes
  // a few keys for every module.
  std::array<char, 12> digits;
  auto at = digits.begin();
  for (const std::uint16_t word : key.w) {
    *at++ = kDigits[word >> 12];
    *at++ = kDigits[(word >> 8) & 0xF];
    *at++ = kDigits[(word >> 4) & 0xF];
    *at++ = kDigits[word & 0xF];
  }
  text.append(digits.data(), digits.size());
}

std::string KeyToHexStr(const ModKey& key) {
  std::string text;
  text.reserve(12);  // short enough to need no allocation
  AppendKeyHex(text, key);
  return text;
}

}  // namespace model
}  // namespace quarvel
