/*
 * Groups the missing-object problems of a program by module, in one pass over its problems.
 */
#include "query/MissingModules.h"

#include <string_view>
#include <unordered_map>

namespace quarvel::query {

std::vector<MissingModule> MissingModules(const FoundProgram& found) {
  std::vector<MissingModule> missing;
  // Maps a module to its place in missing; a place stays right when missing grows, where a pointer
  // might not.
  std::unordered_map<std::string_view, std::size_t> index;
  for (const Problem& problem : found.problems) {
    const auto* gone = std::get_if<MissingObject>(&problem);
    if (gone == nullptr) continue;
    const auto [at, added] = index.emplace(gone->module, missing.size());
    if (added) missing.push_back({gone->module, {}});
    if (!gone->importer.empty()) missing[at->second].importers.push_back(gone->importer);
  }
  return missing;
}

}  // namespace quarvel::query
