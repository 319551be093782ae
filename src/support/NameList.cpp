#include "support/NameList.h"

namespace quarvel {
inline namespace support {

std::size_t NamesLeftOut(std::size_t count) {
  // The comparison keeps the unsigned subtraction from wrapping round when count is below
  // kNamesListed.
  return count > kNamesListed ? count - kNamesListed : 0;
}

std::string AndMore(std::size_t leftOut) { return "and " + std::to_string(leftOut) + " more"; }

void NameList::Add(std::string_view name) {
  if (count_ < kNamesListed) {
    if (count_ != 0) listed_ += ", ";
    listed_ += name;
  }
  ++count_;
}

std::string NameList::Text() const {
  const std::size_t more = NamesLeftOut(count_);
  return more == 0 ? listed_ : listed_ + " " + AndMore(more);
}

}  // namespace support
}  // namespace quarvel
