/*
 * Interns module names as small ids and answers lookups by id over the found modules, imports,
 * shadowed files and sizes. Intern appends the text to one shared string and enters the id in a
 * hash index; Append then ties the id to a place in modules. Views from Name and pointers from
 * ModuleOf look into growing storage, so a later Intern or Append may invalidate them.
 */
#include "objinfo/FoundProgram.h"

#include <algorithm>
#include <functional>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace objinfo {

std::string_view FoundProgram::Name(NameId name) const {
  // kNoName is past every id, so it gives an empty name. With "ab" and "cde" stored, the ends are
  // 2 and 5, and id 1 reads three characters from 2.
  if (name >= nameEnds_.size()) return {};
  const std::uint32_t begin = name == 0 ? 0 : nameEnds_[name - 1];
  return std::string_view(nameText_).substr(begin, nameEnds_[name] - begin);
}

std::span<const FoundImport> FoundProgram::ImportsOf(const FoundModule& module) const {
  return std::span(imports).subspan(module.firstImport, module.importCount);
}

const FoundModule* FoundProgram::ModuleOf(NameId name) const {
  if (name >= moduleOfName_.size() || moduleOfName_[name] == kNoName) return nullptr;
  return &modules[moduleOfName_[name]];
}

std::string FoundProgram::PathIn(std::uint16_t directory, const FoundModule& module) const {
  const std::string_view dir =
      directory < directories.size() ? directories[directory] : std::string_view();
  return ConstructName(dir, FileName(module), ".o");
}

std::string FoundProgram::ObjectPath(const FoundModule& module) const {
  return PathIn(module.directory, module);
}

std::span<const ShadowedFile> FoundProgram::ShadowedOf(const FoundModule& module) const {
  // Needs shadowed sorted by NameId, not by the names' text.
  const auto [begin, end] = std::equal_range(
      shadowed.begin(), shadowed.end(), ShadowedFile{module.name},
      [](const ShadowedFile& a, const ShadowedFile& b) { return a.module < b.module; });
  return {begin, end};
}

const SectionSizes* FoundProgram::SizesOf(const FoundModule& module) const {
  const auto at =
      std::lower_bound(sizes.begin(), sizes.end(), module.name,
                       [](const ModuleSizes& entry, NameId name) { return entry.module < name; });
  // The lower bound may land on the next larger id, so the match is checked.
  return at != sizes.end() && at->module == module.name ? &at->sizes : nullptr;
}

std::string FoundProgram::ShadowedPath(const FoundModule& module, const ShadowedFile& file) const {
  return PathIn(file.directory, module);
}

std::size_t FoundProgram::HashOf(std::string_view name) {
  return std::hash<std::string_view>{}(name);
}

std::size_t FoundProgram::SlotOf(std::string_view name, std::size_t hash) const {
  // The slot count must be a power of two for this mask, and not zero.
  const std::size_t mask = index_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash);
  std::size_t slot = hash & mask;
  for (;; slot = (slot + 1) & mask) {
    const IndexSlot& at = index_[slot];
    // The probe ends because Intern keeps at least half of the slots empty.
    if (at.id == kNoName || (at.hash == tag && Name(at.id) == name)) return slot;
  }
}

void FoundProgram::GrowIndex() {
  // Sizes run 64, 128, 256 and so on.
  std::vector<IndexSlot> slots(std::max<std::size_t>(64, 2 * index_.size()));
  slots.swap(index_);
  const std::size_t mask = index_.size() - 1;
  for (const IndexSlot& entry : slots) {
    if (entry.id == kNoName) continue;
    // The names are all different: the first empty slot from the hash's.
    std::size_t slot = entry.hash & mask;
    while (index_[slot].id != kNoName) slot = (slot + 1) & mask;
    index_[slot] = entry;
  }
}

NameId FoundProgram::Find(std::string_view name) const {
  return index_.empty() ? kNoName : index_[SlotOf(name, HashOf(name))].id;
}

NameId FoundProgram::Intern(std::string_view name) {
  // Growth comes before the probe, since it moves every slot. The check at 32 names (66 > 64)
  // doubles the table to 128.
  if (2 * (nameEnds_.size() + 1) > index_.size()) GrowIndex();
  const std::size_t hash = HashOf(name);
  const std::size_t slot = SlotOf(name, hash);
  if (index_[slot].id != kNoName) return index_[slot].id;
  const auto id = static_cast<NameId>(nameEnds_.size());
  nameText_.append(name);
  nameEnds_.push_back(static_cast<std::uint32_t>(nameText_.size()));
  // Keeps moduleOfName_ as long as nameEnds_, so one id indexes both.
  moduleOfName_.push_back(kNoName);
  index_[slot] = {id, static_cast<std::uint32_t>(hash)};
  return id;
}

void FoundProgram::Append(const FoundModule& module) {
  // at() throws for an id that was never interned.
  if (moduleOfName_.at(module.name) == kNoName)
    moduleOfName_[module.name] = static_cast<std::uint32_t>(modules.size());
  modules.push_back(module);
}

}  // namespace objinfo
}  // namespace quarvel
