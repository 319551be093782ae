// The imports of an object file as the key-symbol scan meets them: the
// module name and expected key of each import key symbol, in table order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Keys.h"

namespace quarvel {
inline namespace model {

struct ImportKey {
  std::string name;
  ModKey key;
};

using ImportKeys = std::vector<ImportKey>;

// Appends name and key.
void AddImportKey(ImportKeys& list, std::string_view name, const ModKey& key);

}  // namespace model
}  // namespace quarvel
