// The escapes of names for Graphviz labels and make rules on arbitrary
// bytes: what is written reads back as the original, a label holds no raw
// control character or unescaped quote, and a make word holds only what make
// and ninja both read, or is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "support/TextEscapes.h"

namespace {

using namespace quarvel;

using fuzz::Require;

void Label(std::string_view name) {
  const std::string label = DotLabel(name);
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    Require(c >= 0x20 && c != 0x7F, "a label holds no control character");
    if (label[i] == '\\') {
      ++i;  // the escaped character
      Require(i < label.size(), "a label does not end in a lone backslash");
    } else {
      Require(label[i] != '"', "every quote in a label is escaped");
    }
  }
  const auto back = ReadDotLabel(label);
  Require(back.has_value() && *back == name, "a label reads back as the name");
}

// The bytes that GNU make and ninja's depfile reader both take in a word:
// letters, digits, bytes from 0x80 on and these.
bool BothReadersTake(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(" !#$()+,-./:@\\]_{}~").find(c) != std::string_view::npos;
}

void Word(std::string_view name) {
  const auto word = MakeWord(name);
  if (!word) {
    Require(!word.error().message.empty(), "a make word is refused with a reason");
    return;
  }
  for (const char c : *word)
    Require(BothReadersTake(c), "a make word holds what both readers take");
  const auto back = ReadMakeWord(*word);
  Require(back.has_value() && *back == name, "a make word reads back as the name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Label(input);
  Word(input);
  return 0;
}
