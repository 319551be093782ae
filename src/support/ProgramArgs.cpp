#include "support/ProgramArgs.h"

namespace quarvel {
inline namespace support {
namespace {

bool NeedsQuotes(std::string_view item) {
  return item.empty() || item.find_first_of(" \t\n\"=*") != std::string_view::npos;
}

}  // namespace

std::string QuoteArgItem(std::string_view item) {
  if (!NeedsQuotes(item)) return std::string(item);
  std::string quoted = "\"";
  for (const char c : item) {
    // A "*" goes before each of these two, so a"b becomes "a*"b"; blanks, tabs and "=" need only
    // the quotes.
    if (c == '*' || c == '"') {
      quoted.push_back('*');
      quoted.push_back(c);
    } else if (c == '\n') {
      quoted += "*N";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

ProgramArgs::ProgramArgs(const std::vector<std::string>& items, StartOptionWords source)
    : startOptions_(source) {
  std::size_t textLength = 0;
  for (const std::string& item : items) {
    if (item.size() > kMaxArgItem) {
      cut_ = ArgsCut{ArgsCut::Limit::Item, item, item.size()};
      break;
    }
    textLength += item.size() + (items_.empty() ? 0 : 1);
    if (textLength > kMaxArgText) {
      cut_ = ArgsCut{ArgsCut::Limit::Text, item, textLength};
      break;
    }
    items_.push_back(item);
  }
}

// With argc 0 there is no program name to skip, and the range stays empty.
ProgramArgs::ProgramArgs(int argc, const char* const* argv)
    : ProgramArgs(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)) {}

}  // namespace support
}  // namespace quarvel
