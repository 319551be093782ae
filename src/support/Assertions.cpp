#include "support/Assertions.h"

namespace quarvel {
inline namespace support {
namespace {

constexpr std::size_t kTitleBuffer = 134;
constexpr std::size_t kBodyMax = 134;

}  // namespace

std::string AssertionTitle(std::string_view programName, std::string_view where) {
  std::string title = "Assertion ";
  title.append(programName.substr(0, kTitleBuffer)).append(" at ").append(where);
  return title.substr(0, kTitleBuffer);
}

std::string AssertionBody(std::string_view message, std::size_t titleLength) {
  // With a title of 40 characters, a 10-character message is padded to 55.
  std::string body(message.substr(0, kBodyMax));
  while (body.size() < 132 && body.size() < titleLength + 15) body.push_back(' ');
  return body;
}

}  // namespace support
}  // namespace quarvel
