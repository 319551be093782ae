#include "support/TextTokens.h"

#include <algorithm>
#include <array>

namespace quarvel {
inline namespace support {
namespace {

std::string Digits(std::uint32_t value, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.push_back(kDigits[value % base]);
    value /= base;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

std::string Field(std::string number, unsigned width, char fill) {
  if (number.size() < width) number.insert(0, width - number.size(), fill);
  return number;
}

}  // namespace

void NextToken(std::string_view text, std::string_view delimiters, std::string& token,
               std::size_t& pos) {
  // A delimiter set ends at its first character 0. It becomes a table, so
  // that each character of the text is tested with one lookup.
  std::array<bool, 256> isDelimiter{};
  for (const char c : delimiters.substr(0, delimiters.find('\0'))) {
    isDelimiter[static_cast<unsigned char>(c)] = true;
  }
  auto delimiterAt = [&](std::size_t i) {
    return isDelimiter[static_cast<unsigned char>(text[i])];
  };
  while (pos < text.size() && delimiterAt(pos)) ++pos;
  // A position at or past the end gives an empty token there.
  const std::size_t start = std::min(pos, text.size());
  while (pos < text.size() && !delimiterAt(pos)) ++pos;
  token.assign(text.substr(start, std::max(start, std::min(pos, text.size())) - start));
}

namespace {

// Whether what follows the digits of a hexadecimal number, up to a
// character 0, is nothing or the suffix "H".
bool IsHexEnd(std::string_view rest) {
  rest = rest.substr(0, rest.find('\0'));
  return rest.empty() || rest == "H";
}

}  // namespace

Expected<std::uint32_t> StrHex(std::string_view text) {
  // A character 0 is neither a blank, a sign nor a digit, so the reading
  // below stops at the first one by itself; only the rest that follows the
  // digits is cut there.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool valid = true;
  if (i < text.size() && text[i] == '-') {
    valid = false;
    ++i;
  }
  const std::size_t firstDigit = i;
  std::uint32_t sum = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) break;
    if (sum >= (1u << 28)) {
      valid = false;  // would not fit in 32 bits; the digits are still read
    } else {
      sum = sum * 16 + static_cast<std::uint32_t>(digit);
    }
  }
  const bool anyDigit = i > firstDigit;
  const bool properEnd = i == text.size() || IsHexEnd(text.substr(i));
  if (!(valid && anyDigit && properEnd)) return Error{{}, "not a hexadecimal number of 32 bits"};
  return sum;
}

std::string ConvertHex(std::uint32_t value, unsigned width) {
  return Field(Digits(value, 16), width, '0');
}

std::string ConvertOctal(std::uint32_t value, unsigned width) {
  return Field(Digits(value, 8), width, '0');
}

std::string ConvertInteger(std::int32_t value, unsigned width) {
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::string text = Digits(magnitude, 10);
  if (negative) text.insert(0, 1, '-');
  return Field(std::move(text), width, ' ');
}

std::string ConstructName(std::string_view first, std::string_view second, std::string_view third) {
  std::string name;
  name.reserve(first.size() + second.size() + third.size());
  name.append(first).append(second).append(third);
  return name;
}

namespace {
bool SameNoCase(char a, char b) { return UpperAscii(a) == UpperAscii(b); }
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameNoCase);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), SameNoCase) != text.end();
}

}  // namespace support
}  // namespace quarvel
