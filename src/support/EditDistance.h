// How far apart two names are: the least number of single-character
// insertions, deletions, substitutions and swaps of two neighbours that
// turn one into the other (the optimal string alignment distance), letter
// case ignored as UpperAscii ignores it. "Countr" is 1 from "Counter",
// "Conuter" 1 (a swap), "COUNTER" 0.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel {
inline namespace support {

// The distance of a and b, or limit + 1 when it is more than limit: the
// work is then cut short, so that comparing a name with many others costs
// little for those far from it.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// The largest distance at which a name of length characters is taken to be
// meant by another: 0 up to 2 characters (only letter case may differ), 1
// from 3, 2 from 6, so that short names are not matched by chance.
std::size_t NearLimit(std::size_t length);

}  // namespace support
}  // namespace quarvel
