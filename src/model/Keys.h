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
  friend bool operator==(const ModKey&, const ModKey&) = default;
};

inline constexpr ModKey NullKey{};

// True when either key is NullKey or the two are equal in all three words.
bool KeyMatch(const ModKey& key1, const ModKey& key2);
// The twelve-digit text form, word 0 first.
std::string KeyToHexStr(const ModKey& key);
// The same twelve digits appended to text.
void AppendKeyHex(std::string& text, const ModKey& key);

}  // namespace model
}  // namespace quarvel
