// Lists of names in messages: the first few, then how many more there are,
// so that a message stays a short line however large the program is. Where
// a list is data (quarvel-query json), it stays whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace support {

// How many names a message lists before it counts the rest.
inline constexpr std::size_t kNamesListed = 5;

// How many of count names a message leaves out: those after the first
// kNamesListed.
std::size_t NamesLeftOut(std::size_t count);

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
