// Text tokens, number conversions and name building on plain 8-bit
// characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/Expected.h"

namespace quarvel {
inline namespace support {

// A blank and a tab.
inline constexpr std::string_view DefaultDelims = " \t";

// Skips delimiters from pos, then takes the characters up to the next
// delimiter or the end of text as token. pos is left on the delimiter that
// ends the token. The delimiters end at their first character 0.
void NextToken(std::string_view text, std::string_view delimiters, std::string& token,
               std::size_t& pos);

// Reads 0 to FFFFFFFF in upper-case hexadecimal, leading blanks skipped,
// optionally followed by one "H". The text ends at its first character 0.
// The error "not a hexadecimal number of 32 bits" for any other text.
Expected<std::uint32_t> StrHex(std::string_view text);
// The value of c as a hexadecimal digit as StrHex reads them (0 to 9 and
// the upper-case A to F), or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Right-aligned in a field of width characters, never cut.
std::string ConvertHex(std::uint32_t value, unsigned width);
std::string ConvertOctal(std::uint32_t value, unsigned width);
std::string ConvertInteger(std::int32_t value, unsigned width);

// first, second and third joined: file names and symbol names.
std::string ConstructName(std::string_view first, std::string_view second,
                          std::string_view third = {});

// Letter case ignored: the ASCII letters a to z are taken as A to Z, every
// other character as it is, whatever the locale. Command words, assign
// names, "PROGDIR:" and library names compare so.
constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool ContainsNoCase(std::string_view text, std::string_view word);

}  // namespace support
}  // namespace quarvel
