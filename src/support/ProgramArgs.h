// The argument items of the running process. On the host they are the argv
// items after the program name, handed on unchanged in a ProgramArgs; the parser's view of
// each item (quoted where needed, or a keyword with its value) is made when
// the argument line is built.
//
// An argument source may say that its platform puts start-option words in
// front of or among the user's items (as a shell that adds the words of the
// way the program was started); only then are those words dropped from the
// argument line. The host's argv holds nothing but the user's words.
//
// Limits, as the item reader applies them: an item of more than
// kMaxArgItem characters ends the items (it and every item after it are
// left out, as when the reader reports an error), and so does the item with
// which the argument text (the items joined by single blanks) would pass
// kMaxArgText characters. The items remember where and why they ended, so
// that the line can be refused for it, naming the item.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
inline namespace support {

inline constexpr std::size_t kMaxArgItem = 200;
inline constexpr std::size_t kMaxArgText = 10000;

enum class StartOptionWords : bool {
  NeverInserted,  // every item is the user's (the host's argv)
  MaybeInserted,  // the platform may have inserted start-option words
};

// Where a limit ended the items: the first item left out, and the length
// that passed the limit (the item's, or the argument text's with it).
struct ArgsCut {
  enum class Limit { Item, Text };
  Limit limit = Limit::Item;
  std::string item;
  std::size_t length = 0;
  std::size_t Maximum() const { return limit == Limit::Item ? kMaxArgItem : kMaxArgText; }
};

// The argument items of a run, a value that the front end holds and hands
// to the argument-line builder, which consumes them.
class ProgramArgs {
 public:
  ProgramArgs() = default;
  // The items after the program name; the first becomes current.
  ProgramArgs(int argc, const char* const* argv);
  explicit ProgramArgs(const std::vector<std::string>& items,
                       StartOptionWords source = StartOptionWords::NeverInserted);

  // Whether the items may hold start-option words put in by the platform.
  StartOptionWords StartOptions() const { return startOptions_; }
  // Where a limit ended the items; none when every item was taken.
  const std::optional<ArgsCut>& Cut() const { return cut_; }

  // The current item as the user gave it; empty after the last.
  std::string_view Current() const {
    return IsPresent() ? std::string_view(items_[current_]) : std::string_view();
  }
  bool IsPresent() const { return current_ < items_.size(); }
  void Next() {
    if (IsPresent()) ++current_;
  }

 private:
  std::vector<std::string> items_;
  std::size_t current_ = 0;
  StartOptionWords startOptions_ = StartOptionWords::NeverInserted;
  std::optional<ArgsCut> cut_;
};

// Quotes one item for the argument line when it needs it, with the "*"
// escapes of the item syntax, so that it stays one value: an item that is
// empty or holds a blank, a tab, a line feed, a double quote, "=" or a "*".
std::string QuoteArgItem(std::string_view item);

}  // namespace support
}  // namespace quarvel
