// Lists of names in messages: the first few, then how many more there are,
// so that a message stays a short line however large the program is. Where
// a list is data (quarvel-query json), it stays whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
inline namespace support {

// How many names a message lists before it counts the rest.
inline constexpr std::size_t kNamesListed = 5;

// How many of count names a message leaves out: those after the first
// kNamesListed.
std::size_t NamesLeftOut(std::size_t count);

// "and N more": what a message says of the leftOut names it does not list.
std::string AndMore(std::size_t leftOut);

// A line for each of the first kNamesListed items, made by lineOf, then,
// when there are more, one line of prefix, "and N more" and after:
// "Warning: and 3 more object files of other users ...". Only the items
// listed are made into lines.
template <typename Items, typename LineOf>
std::vector<std::string> ListedLines(const Items& items, LineOf lineOf, std::string_view prefix,
                                     std::string_view after) {
  const std::size_t leftOut = NamesLeftOut(items.size());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at + leftOut < items.size(); ++at) lines.push_back(lineOf(items[at]));
  if (leftOut != 0) lines.push_back(std::string(prefix) + AndMore(leftOut) + std::string(after));
  return lines;
}

// The names joined by ", " as they are added, up to kNamesListed of them,
// then " and N more" for the rest: "A, B, C, D, E and 995 more".
class NameList {
 public:
  void Add(std::string_view name);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // Whether names were left out of Text.
  bool Cut() const { return NamesLeftOut(count_) != 0; }
  std::string Text() const;

 private:
  std::string listed_;
  std::size_t count_ = 0;
};

}  // namespace support
}  // namespace quarvel
