#include "model/Keys.h"

#include "support/TextTokens.h"

namespace quarvel {
inline namespace model {

bool KeyMatch(const ModKey& key1, const ModKey& key2) {
  return key1 == NullKey || key2 == NullKey || key1 == key2;
}

std::string KeyToHexStr(const ModKey& key) {
  return ConvertHex(key.w[0], 4) + ConvertHex(key.w[1], 4) + ConvertHex(key.w[2], 4);
}

}  // namespace model
}  // namespace quarvel
