// StrHex, the number conversions and the token scanners on arbitrary text.
// StrHex must agree with ConvertHex on every text it accepts, and read back
// what ConvertHex writes; NextToken must give tokens free of delimiters,
// resting on the delimiter after each, and come to rest at the end of the
// text.
//
// Input: byte 0 gives the number of delimiter bytes that follow (0 to 3),
// the next byte is not looked at (it once gave the size of a token array),
// the rest is the text.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "support/TextTokens.h"

namespace {

using namespace quarvel;

using fuzz::Require;

void Hex(std::string_view text) {
  const Expected<std::uint32_t> read = StrHex(text);
  if (!read) {
    ConsumeError(read);
    return;
  }
  const std::uint32_t value = *read;
  std::string_view digits = text.substr(0, text.find('\0'));
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  if (!digits.empty() && digits.back() == 'H') digits.remove_suffix(1);
  Require(!digits.empty() && digits.find_first_not_of("0123456789ABCDEF") == std::string_view::npos,
          "an accepted text is blanks, hexadecimal digits and an optional H");
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  Require(ConvertHex(value, 0) == digits, "StrHex agrees with ConvertHex");
}

void Conversions(std::string_view text) {
  std::uint32_t value = 0;
  std::memcpy(&value, text.data(), std::min(text.size(), sizeof value));
  const unsigned width = text.size() > 4 ? static_cast<unsigned char>(text[4]) % 24 : 0;

  const std::string hex = ConvertHex(value, width);
  const Expected<std::uint32_t> back = StrHex(hex);
  Require(back && *back == value, "StrHex reads back ConvertHex");
  Require(hex.size() >= width, "the field is at least width wide");

  char expected[32];
  std::snprintf(expected, sizeof expected, "%0*" PRIX32, static_cast<int>(width), value);
  Require(hex == expected, "ConvertHex");
  std::snprintf(expected, sizeof expected, "%0*" PRIo32, static_cast<int>(width), value);
  Require(ConvertOctal(value, width) == expected, "ConvertOctal");
  const auto signedValue = static_cast<std::int32_t>(value);
  std::snprintf(expected, sizeof expected, "%*" PRId32, static_cast<int>(width), signedValue);
  Require(ConvertInteger(signedValue, width) == expected, "ConvertInteger");
}

void Tokens(std::string_view delims, std::string_view text) {
  const std::string_view set = delims.substr(0, delims.find('\0'));
  std::size_t pos = 0;
  std::string token;
  std::string joined;
  for (std::size_t calls = 0; calls <= text.size() + 1; ++calls) {
    const std::size_t before = pos;
    NextToken(text, delims, token, pos);
    Require(pos >= before && pos <= text.size(), "the position moves forward within the text");
    Require(token.find_first_of(set) == std::string::npos, "a token holds no delimiter");
    if (token.empty()) {
      Require(pos == text.size(), "an empty token only at the end");
      break;
    }
    Require(pos == text.size() || set.find(text[pos]) != std::string_view::npos,
            "the position rests on the delimiter after the token");
    joined += token;
  }
  Require(pos == text.size(), "the scan comes to the end of the text");
  std::string kept(text);
  std::erase_if(kept, [&](char c) { return set.find(c) != std::string_view::npos; });
  Require(joined == kept, "the tokens are the text without its delimiters");

  std::size_t beyond = text.size() + 1 + text.size() % 40;
  NextToken(text, delims, token, beyond);
  Require(token.empty(), "a position past the text gives an empty token");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Hex(input);
  Conversions(input);
  if (size < 2) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % 4, size - 2);
  const std::string_view delims = input.substr(1, count);
  Tokens(delims, input.substr(2 + count));
  Hex(input.substr(2 + count));
  return 0;
}
