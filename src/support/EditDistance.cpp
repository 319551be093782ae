#include "support/EditDistance.h"

#include <algorithm>
#include <vector>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t beyond = limit + 1;
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer - std::min(a.size(), b.size()) > limit) return beyond;
  // Three rows of the table: the distances of a's prefixes to b's prefixes
  // of length j, for the row before the last, the last and this one.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    std::size_t least = row[0];
    const char ai = UpperAscii(a[i - 1]);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const char bj = UpperAscii(b[j - 1]);
      const std::size_t substitution = last[j - 1] + (ai == bj ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && ai == UpperAscii(b[j - 2]) && UpperAscii(a[i - 2]) == bj)
        row[j] = std::min(row[j], before[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    // Every later row is at least the least of this one.
    if (least > limit) return beyond;
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[b.size()], beyond);
}

std::size_t NearLimit(std::size_t length) {
  if (length < 3) return 0;
  return length < 6 ? 1 : 2;
}

}  // namespace support
}  // namespace quarvel
