#include "query/Dominators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvel::query {
namespace {

using Lists = std::vector<std::vector<std::uint32_t>>;

Digraph GraphOf(const Lists& lists) {
  Digraph graph;
  for (const auto& successors : lists) graph.AddNode(successors);
  return graph;
}

// Node i weighs 2^i, so that a sum of sizes names the set of nodes it adds.
std::vector<std::uint64_t> PowersOfTwo(std::size_t count) {
  std::vector<std::uint64_t> sizes(count);
  for (std::size_t i = 0; i < count; ++i) sizes[i] = std::uint64_t{1} << i;
  return sizes;
}

// The nodes reachable from the roots without passing through removed.
std::vector<bool> ReachableWithout(const Lists& lists, const std::vector<std::uint32_t>& roots,
                                   std::uint32_t removed) {
  std::vector<bool> seen(lists.size(), false);
  std::vector<std::uint32_t> stack;
  for (const std::uint32_t root : roots) {
    if (root != removed && !seen[root]) stack.push_back(root), seen[root] = true;
  }
  while (!stack.empty()) {
    const std::uint32_t node = stack.back();
    stack.pop_back();
    for (const std::uint32_t to : lists[node]) {
      if (to != removed && !seen[to]) stack.push_back(to), seen[to] = true;
    }
  }
  return seen;
}

// What a node retains by the definition: the sizes of the reachable nodes
// that are no longer reached once it is gone, its own included.
std::vector<std::uint64_t> RetainedByRemoval(const Lists& lists,
                                             const std::vector<std::uint32_t>& roots,
                                             const std::vector<std::uint64_t>& sizes) {
  const auto none = static_cast<std::uint32_t>(lists.size());
  const std::vector<bool> reached = ReachableWithout(lists, roots, none);
  std::vector<std::uint64_t> retained(lists.size(), 0);
  for (std::uint32_t v = 0; v < lists.size(); ++v) {
    if (!reached[v]) continue;
    const std::vector<bool> still = ReachableWithout(lists, roots, v);
    for (std::uint32_t w = 0; w < lists.size(); ++w) {
      if (reached[w] && !still[w]) retained[v] += sizes[w];
    }
  }
  return retained;
}

constexpr std::uint32_t E = kEntry;
constexpr std::uint32_t U = kUnreachable;

struct DominatorCase {
  std::string what;
  Lists imports;
  std::vector<std::uint32_t> roots;
  std::vector<std::uint32_t> idom;
};

const std::vector<DominatorCase> kCases = {
    {"diamond: the join is dominated by the top, not by either side",
     {{1, 2}, {3}, {3}, {}},
     {0},
     {E, 0, 0, 0}},
    {"chain: each module is dominated by its importer", {{1}, {2}, {3}, {}}, {0}, {E, 0, 1, 2}},
    {"two roots: what both bring in is dominated by the entry alone",
     // 0 SystemRTS, 2 the program module; 5 is brought in by SystemRTS and by
     // 1, 0 by the program module too.
     {{5}, {0, 5}, {1, 3}, {4}, {}, {}},
     {0, 2},
     {E, 2, E, 2, 3, E}},
    {"a root imported by a module is still only the entry's", {{1}, {0, 2}, {}}, {0}, {E, 0, 1}},
    {"a cycle: the module entered first dominates the other", {{1}, {2}, {1, 0}}, {0}, {E, 0, 1}},
    {"a module reachable only through a cycle is dominated by its way out",
     {{1}, {2}, {1, 3}, {}},
     {0},
     {E, 0, 1, 2}},
    {"a cycle entered from two sides is dominated above it",
     {{1, 2}, {2, 3}, {1}, {}},
     {0},
     {E, 0, 0, 1}},
    {"a self-import changes nothing", {{0, 1}, {1, 2}, {}}, {0}, {E, 0, 1}},
    {"a module that no root reaches, whose import is reached, dominates nothing",
     {{1}, {}, {1}},
     {0},
     {E, 0, U}},
    {"a root named twice counts once", {{1}, {}}, {0, 0}, {E, 0}},
    // The graph of Lengauer and Tarjan's paper (R=0, A..L=1..12): the
    // semidominator of a node is not always its immediate dominator.
    {"the paper's graph",
     {{1, 2, 3}, {4}, {1, 4, 5}, {6, 7}, {12}, {8}, {9}, {9, 10}, {5, 11}, {11}, {9}, {0, 9}, {8}},
     {0},
     {E, 0, 0, 0, 0, 0, 3, 3, 0, 0, 7, 0, 4}},
};

TEST(Dominators, SmallGraphsGiveTheirImmediateDominatorsAndWhatEachRetains) {
  for (const DominatorCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const DominatorTree tree = Dominators(GraphOf(c.imports), c.roots);
    EXPECT_EQ(tree.idom, c.idom);
    const auto sizes = PowersOfTwo(c.imports.size());
    EXPECT_EQ(tree.Retained(sizes), RetainedByRemoval(c.imports, c.roots, sizes));
  }
}

TEST(Dominators, RetainedMatchesRemovalOnRandomGraphsWithCycles) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const auto n = std::uniform_int_distribution<std::uint32_t>(1, 30)(random);
    std::uniform_int_distribution<std::uint32_t> anyNode(0, n - 1);
    Lists imports(n);
    // Mostly imports of later modules (a program's shape), some of earlier
    // ones (cycles) and a few self-imports.
    for (std::uint32_t v = 0; v < n; ++v) {
      const auto count = std::uniform_int_distribution<int>(0, 3)(random);
      for (int i = 0; i < count; ++i) {
        const std::uint32_t to = anyNode(random);
        imports[v].push_back(random() % 4 != 0 ? std::max(to, v) : to);
      }
    }
    std::vector<std::uint32_t> roots{0};
    if (n > 2 && random() % 2 == 0) roots.push_back(anyNode(random));
    SCOPED_TRACE("round " + std::to_string(round));
    const DominatorTree tree = Dominators(GraphOf(imports), roots);
    const auto sizes = PowersOfTwo(n);
    ASSERT_EQ(tree.Retained(sizes), RetainedByRemoval(imports, roots, sizes));
  }
}

// A chain 0 -> 1 -> ... whose modules all import the last module too, and a
// hub that the root's every import imports: the walk goes 100,000 deep, and
// the shared module has 100,000 importers.
TEST(Dominators, DeepChainsAndWideHubsFinish) {
  constexpr std::uint32_t n = 100'000;
  const std::vector<std::uint64_t> ones(n, 1);
  const std::vector<std::uint32_t> root{0};

  Digraph chain;
  for (std::uint32_t v = 0; v + 1 < n; ++v) {
    chain.AddNode(v + 2 < n ? std::vector<std::uint32_t>{v + 1, n - 1}
                            : std::vector<std::uint32_t>{n - 1});
  }
  chain.AddNode({});
  const DominatorTree deep = Dominators(chain, root);
  for (std::uint32_t v = 1; v + 1 < n; ++v) ASSERT_EQ(deep.idom[v], v - 1) << v;
  EXPECT_EQ(deep.idom[n - 1], 0u);
  const auto deepRetained = deep.Retained(ones);
  EXPECT_EQ(deepRetained[0], n);
  EXPECT_EQ(deepRetained[1], n - 2);
  EXPECT_EQ(deepRetained[n - 1], 1u);

  Digraph hub;
  std::vector<std::uint32_t> all(n - 2);
  for (std::uint32_t v = 0; v < n - 2; ++v) all[v] = v + 1;
  hub.AddNode(all);
  const std::vector<std::uint32_t> toHub{n - 1};
  for (std::uint32_t v = 1; v + 1 < n; ++v) hub.AddNode(toHub);
  hub.AddNode({});
  const DominatorTree wide = Dominators(hub, root);
  for (std::uint32_t v = 1; v < n; ++v) ASSERT_EQ(wide.idom[v], 0u) << v;
  const auto wideRetained = wide.Retained(ones);
  EXPECT_EQ(wideRetained[0], n);
  EXPECT_EQ(wideRetained[n / 2], 1u);
}

}  // namespace
}  // namespace quarvel::query
