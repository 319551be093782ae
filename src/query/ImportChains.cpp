#include "query/ImportChains.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quarvel::query {
namespace {

constexpr std::uint32_t kUnreached = kNoImporter;
// The end of a walk that goes on from every module.
constexpr std::uint32_t kNoEnd = std::numeric_limits<std::uint32_t>::max();

// The program module: the module of the program's name, or the root found
// under another spelling of it.
const FoundModule* ProgramModule(const FoundProgram& found) {
  const NameId name = found.Find(found.program);
  if (const FoundModule* module = found.ModuleOf(name)) return module;
  for (const FoundModule& module : found.modules) {
    if (module.enteredFrom == kNoName && module.requested == name && name != kNoName)
      return &module;
  }
  return nullptr;
}

// The breadth-first walk from the program module, then from each other
// root for what it has not reached, that goes on from every module but
// end: for every module reached, the module it was reached from
// (kUnreached for where a walk started), and the modules in the order
// reached. Not going on from end keeps every chain to an importer of end
// free of end itself, when the importer is part of a cycle through it.
struct Walk {
  std::vector<std::uint32_t> from;
  std::vector<std::uint32_t> reached;
  std::vector<std::uint32_t> rank;  // each module's place in reached
};

Walk WalkFromRoots(const ProgramView& view, std::uint32_t end) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  const std::size_t count = graph.NodeCount();
  Walk walk{std::vector<std::uint32_t>(count, kUnreached),
            {},
            std::vector<std::uint32_t>(count, kUnreached)};
  walk.reached.reserve(count);
  const auto reach = [&](std::size_t module, std::uint32_t from) {
    if (walk.rank[module] != kUnreached) return;
    walk.rank[module] = static_cast<std::uint32_t>(walk.reached.size());
    walk.from[module] = from;
    walk.reached.push_back(static_cast<std::uint32_t>(module));
  };
  const auto drain = [&](std::size_t next) {
    for (; next < walk.reached.size(); ++next) {
      const std::uint32_t at = walk.reached[next];
      if (at == end) continue;
      for (const std::uint32_t imported : graph.Imports(at)) reach(imported, at);
    }
  };
  if (const FoundModule* program = ProgramModule(found)) {
    reach(found.IndexOf(*program), kUnreached);
    drain(0);
  }
  for (const std::uint32_t root : graph.Roots()) {
    if (walk.rank[root] != kUnreached) continue;
    const std::size_t start = walk.reached.size();
    reach(root, kUnreached);
    drain(start);
  }
  return walk;
}

// The chain of the walk to module, followed by tail when given.
ImportChain ChainTo(const FoundProgram& found, const Walk& walk, std::uint32_t module,
                    std::optional<std::string_view> tail = std::nullopt) {
  ImportChain chain;
  if (tail) chain.push_back(*tail);
  for (std::uint32_t at = module; at != kUnreached; at = walk.from[at])
    chain.push_back(found.Name(found.modules[at]));
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

std::optional<std::vector<ImportChain>> ImportChains(const ProgramView& view,
                                                     std::string_view module, bool all) {
  const FoundProgram& found = view.Found();
  const ImportGraph& graph = view.Graph();
  const FoundModule* target = found.ModuleOf(found.Find(module));
  if (target == nullptr) return std::nullopt;
  const auto index = static_cast<std::uint32_t>(found.IndexOf(*target));
  const Walk walk = WalkFromRoots(view, index);
  if (!all || walk.from[index] == kUnreached)
    return std::vector<ImportChain>{ChainTo(found, walk, index)};
  std::vector<std::uint32_t> importers;
  for (const std::uint32_t importer : graph.Importers(index)) {
    if (walk.rank[importer] != kUnreached && importer != index) importers.push_back(importer);
  }
  std::sort(importers.begin(), importers.end(),
            [&](std::uint32_t a, std::uint32_t b) { return walk.rank[a] < walk.rank[b]; });
  // A module that imports module twice is one importer.
  importers.erase(std::unique(importers.begin(), importers.end()), importers.end());
  std::vector<ImportChain> chains;
  for (const std::uint32_t importer : importers)
    chains.push_back(ChainTo(found, walk, importer, found.Name(*target)));
  return chains;
}

std::vector<std::uint32_t> FirstReachingImporters(const ProgramView& view) {
  // Up to the moment a walk goes on from a module, it is the walk that
  // stops there: every module's chain is the one ImportChains gives.
  Walk walk = WalkFromRoots(view, kNoEnd);
  walk.from.resize(view.Graph().ModuleCount());
  return std::move(walk.from);
}

std::string ChainsText(const std::vector<ImportChain>& chains) {
  std::string text;
  for (const ImportChain& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i > 0) text += " -> ";
      text += chain[i];
    }
    text += '\n';
  }
  return text;
}

}  // namespace quarvel::query
