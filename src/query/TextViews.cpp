/*
 * Writes the found program as plain text lines, one a module. The views keep the stored module
 * order, except for size, which sorts by retained bytes and ends with a total line.
 */
#include "query/TextViews.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "query/ModuleFacts.h"

namespace quarvel::query {

std::string OrderText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) {
    text += std::string(found.Name(module)) + "\t" + found.ObjectPath(module) + "\t" +
            BodyFlags(module) + "\n";
  }
  return text;
}

std::string ObjectsText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) text += found.ObjectPath(module) + "\n";
  return text;
}

namespace {

std::string SizeLine(std::string_view name, const SectionSizes& size, std::uint64_t retained) {
  std::string line(name);
  for (const std::uint64_t figure : {size.text, size.data, size.bss, retained})
    line += "\t" + std::to_string(figure);
  return line + "\n";
}

}  // namespace

std::string SizeText(const FoundProgram& found, const ModuleCosts& costs) {
  std::vector<std::size_t> order(found.modules.size());
  // Indexes are sorted rather than modules, since costs.sizes and costs.retained run parallel to
  // found.modules and need an entry for every module.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so equals keep index order: retained 5, 9, 5 gives 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return costs.retained[a] > costs.retained[b];
  });
  std::string text;
  for (const std::size_t at : order)
    text += SizeLine(found.Name(found.modules[at]), costs.sizes[at], costs.retained[at]);
  // The total's last figure comes from the section sizes, not from adding up the retained column,
  // where one module's bytes can count for several.
  const SectionSizes total = ProgramSizes(costs);
  return text + SizeLine(kTotalName, total, total.Total());
}

std::string ShadowedText(const FoundProgram& found) {
  std::string text;
  for (const FoundModule& module : found.modules) {
    const std::span<const ShadowedFile> files = found.ShadowedOf(module);
    // No line without shadowed files, so the text is empty when no module has one.
    if (files.empty()) continue;
    text += std::string(found.Name(module)) + "\t" + found.ObjectPath(module);
    for (const ShadowedFile& file : files) text += "\t" + found.ShadowedPath(module, file);
    text += "\n";
  }
  return text;
}

}  // namespace quarvel::query
