#include "support/ProgramArgs.h"

namespace quarvel {
namespace {

// The process's items, read once and consumed by NextArg.
struct ArgItems {
  std::vector<std::string> items;
  std::size_t current = 0;
  StartOptionWords startOptions = StartOptionWords::NeverInserted;
};

ArgItems& Items() {
  static ArgItems state;
  return state;
}

bool NeedsQuotes(std::string_view item) {
  return item.empty() || item.find_first_of(" \t\n\"=*") != std::string_view::npos;
}

}  // namespace

std::string QuoteArgItem(std::string_view item) {
  if (!NeedsQuotes(item)) return std::string(item);
  std::string quoted = "\"";
  for (const char c : item) {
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

void SetProgramArgs(const std::vector<std::string>& items, StartOptionWords source) {
  ArgItems& state = Items();
  state = ArgItems{};
  state.startOptions = source;
  std::size_t textLength = 0;
  for (const std::string& item : items) {
    if (item.size() > kMaxArgItem) break;
    textLength += item.size() + (state.items.empty() ? 0 : 1);
    if (textLength > kMaxArgText) break;
    state.items.push_back(item);
  }
}

void SetProgramArgs(int argc, const char* const* argv) {
  std::vector<std::string> items;
  for (int i = 1; i < argc; ++i) items.emplace_back(argv[i]);
  SetProgramArgs(items, StartOptionWords::NeverInserted);
}

StartOptionWords ProgramArgsStartOptions() { return Items().startOptions; }

std::string_view CurrentArg() {
  const ArgItems& state = Items();
  return IsArgPresent() ? std::string_view(state.items[state.current]) : std::string_view();
}

bool IsArgPresent() { return Items().current < Items().items.size(); }

void NextArg() {
  if (IsArgPresent()) ++Items().current;
}

}  // namespace quarvel
