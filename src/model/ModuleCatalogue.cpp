/*
 * Appends one import key, duplicates included, and turns a failed allocation into false with the
 * list unchanged.
 */
#include "model/ModuleCatalogue.h"

#include <new>

namespace quarvel {
inline namespace model {

bool AddMLName(MLList& list, std::string_view name, const ModKey& key) {
  try {
    list.push_back(ImportKey{std::string(name), key});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace model
}  // namespace quarvel
