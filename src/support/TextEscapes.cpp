#include "support/TextEscapes.h"

#include <algorithm>
#include <cstdint>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {

constexpr char32_t kControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL and on
constexpr char32_t kDeletePicture = 0x2421;

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // text must not be empty: the lead byte is read without a test. Leads 0x80 to 0xC1 and those
  // above 0xF4 give 0, as no valid sequence starts with them.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // A right bit pattern is not enough: E0 80 80 yields 0, which takes one byte, ED A0 80 yields
  // the surrogate 0xD800, and F4 90 80 80 yields 0x110000, past the last Unicode character.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

std::string Entity(char32_t code) { return "&#" + std::to_string(code) + ";"; }

// The byte that an entity written by DotLabel stands for.
std::optional<char> EntityByte(std::uint32_t code) {
  if (code < 0x20) return std::nullopt;  // control characters use their pictures
  if (code >= 0x80 && code <= 0xFF) return static_cast<char>(code);
  // Code 9225 is 0x2409 and gives back the tab. The picture of the line feed is refused, since
  // DotLabel writes that character as "\n".
  if (code >= kControlPictures && code < kControlPictures + 0x20 && code != kControlPictures + '\n')
    return static_cast<char>(code - kControlPictures);
  if (code == kDeletePicture) return '\x7f';
  return std::nullopt;
}

bool IsMakeEscaped(char c) { return c == ' ' || c == '#' || c == ':'; }

// A character that make and ninja both read as it stands, anywhere in a
// name but for the places that MakeWordFault names.
bool IsMakePlain(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  // The literal's closing character 0 is not part of the view, so a character 0 in a name is not
  // plain.
  return std::string_view("+,-./_~(){}@]!").find(c) != std::string_view::npos;
}

// "the character '%'", or its code when it does not show ("0x09").
std::string CharacterNamed(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u > 0x20 && u < 0x7F) return std::string("the character '") + c + "'";
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return std::string("the character 0x") + kDigits[u >> 4] + kDigits[u & 0xF];
}

// Why name cannot be one word of a make rule; none when it can.
std::optional<std::string> MakeWordFault(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (name.front() == '~') return CharacterNamed('~') + " at its start";
  if (name.back() == ')') return CharacterNamed(')') + " at its end";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\\') {
      if (i + 1 == name.size()) return CharacterNamed(c) + " at its end";
      const char next = name[i + 1];
      if (next == '#' || next == ':' || next == '$')
        return CharacterNamed(c) + " before '" + next + "'";
    } else if (!IsMakePlain(c) && !IsMakeEscaped(c) && c != '$') {
      return CharacterNamed(c);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string DotLabel(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      label.push_back('\\');
      label.push_back(c);
    } else if (c == '\n') {
      label += "\\n";
    } else if (c == '&') {
      // Text that itself reads "&#195;" becomes "&amp;#195;", so it is not taken for an entity
      // when read back.
      label += "&amp;";
    } else if (u < 0x20) {
      label += Entity(kControlPictures + u);
    } else if (u == 0x7F) {
      label += Entity(kDeletePicture);
    } else if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length > 1) {
      label.append(text.substr(i, length));
      i += length;
      continue;
    } else if (u >= 0x80) {
      // One byte is written and the next is tried afresh: C3 28 becomes "&#195;(".
      label += Entity(u);
    } else {
      label.push_back(c);
    }
    ++i;
  }
  return label;
}

std::optional<std::string> ReadDotLabel(std::string_view label) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '\\') {
      if (++i == label.size()) return std::nullopt;
      const char next = label[i];
      if (next == 'n') {
        text.push_back('\n');
      } else if (next == '"' || next == '\\') {
        text.push_back(next);
      } else {
        return std::nullopt;
      }
    } else if (c == '&') {
      const std::size_t end = label.find(';', i);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string_view entity = label.substr(i + 1, end - i - 1);
      if (entity == "amp") {
        text.push_back('&');
      } else {
        // '#' and one to seven digits: the largest number, 9999999, fits in 32 bits, so the sum
        // below cannot wrap.
        if (entity.size() < 2 || entity.size() > 8 || entity[0] != '#') return std::nullopt;
        std::uint32_t code = 0;
        for (const char d : entity.substr(1)) {
          if (d < '0' || d > '9') return std::nullopt;
          code = code * 10 + static_cast<std::uint32_t>(d - '0');
        }
        const auto byte = EntityByte(code);
        if (!byte) return std::nullopt;
        text.push_back(*byte);
      }
      i = end;
    } else {
      text.push_back(c);
    }
  }
  return text;
}

Expected<std::string> MakeWord(std::string_view name) {
  if (std::optional<std::string> fault = MakeWordFault(name)) return Error{{}, std::move(*fault)};
  std::string word;
  word.reserve(name.size());
  std::size_t backslashes = 0;  // the run of backslashes just written
  for (const char c : name) {
    if (IsMakeEscaped(c)) {
      word.append(backslashes + 1, '\\');
      word.push_back(c);
    } else if (c == '$') {
      word += "$$";
    } else {
      word.push_back(c);
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return word;
}

std::optional<std::string> ReadMakeWord(std::string_view word) {
  std::string name;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '$' && i + 1 < word.size()) {
      ++i;  // "$$" is one '$'
    } else if (word[i] == '\\') {
      std::size_t after = i;
      while (after < word.size() && word[after] == '\\') ++after;
      if (after < word.size() && IsMakeEscaped(word[after])) {
        name.append((after - i) / 2, '\\');
        i = after;
      }
    }
    name.push_back(word[i]);
  }
  // MakeWord writes each name one way only: a word it would not write for
  // what was read is none of its own.
  const Expected<std::string> again = MakeWord(name);
  if (!again) {
    ConsumeError(again);
    return std::nullopt;
  }
  if (*again != word) return std::nullopt;
  return name;
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "._/-:@+^,%=";
  // all_of is true for an empty word, which has to become '' to remain a word.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
    const char upper = UpperAscii(c);
    return static_cast<unsigned char>(c) >= 0x80 || (upper >= 'A' && upper <= 'Z') ||
           (c >= '0' && c <= '9') || kPlain.find(c) != std::string_view::npos;
  });
  if (plain) return std::string(word);
  std::string quoted = "'";
  // Single quotes admit no escape inside them, so the quoting is closed, an escaped quote added
  // and the quoting opened again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace support
}  // namespace quarvel
