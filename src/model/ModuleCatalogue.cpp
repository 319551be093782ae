/*
 * Appends one import to the caller's list, keeping call order and duplicates.
 */
#include "model/ModuleCatalogue.h"

namespace quarvel {
inline namespace model {

void AddImportKey(ImportKeys& list, std::string_view name, const ModKey& key) {
  list.push_back(ImportKey{std::string(name), key});
}

}  // namespace model
}  // namespace quarvel
