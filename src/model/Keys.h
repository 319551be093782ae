// Module keys: the version stamp of a module's definition, three 16-bit
// words, compared with NullKey matching any key and written as twelve
// upper-case hexadecimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarvel {
inline namespace model {

// A module key: three 16-bit words, word 0 first in the text form.
struct ModKey {
  std::array<std::uint16_t, 3> w{0, 0, 0};
  // Word by word: every module's key is compared with what its importers
  // expect, and the comparison of the array would be a call of memcmp.
  friend constexpr bool operator==(const ModKey& a, const ModKey& b) {
    return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
  }
};

inline constexpr ModKey NullKey{};

// True when either key is NullKey or the two are equal in all three words.
constexpr bool KeyMatch(const ModKey& key1, const ModKey& key2) {
  return key1 == NullKey || key2 == NullKey || key1 == key2;
}
// The twelve-digit text form, word 0 first.
std::string KeyToHexStr(const ModKey& key);
// The same twelve digits appended to text.
void AppendKeyHex(std::string& text, const ModKey& key);

}  // namespace model
}  // namespace quarvel
