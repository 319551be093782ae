// Dominators of the import graph and what each module retains.
//
// A module dominates another when every chain of imports from the program's
// roots (SystemRTS, CNewLib when the C library is asked for, the program
// module) to the other passes through it: once nothing imports it any more,
// the other leaves the program with it. The roots hang below one virtual
// entry, so a module that two roots bring in is dominated by the entry
// alone, and the program module dominates everything that no other root
// brings in.
//
// The immediate dominators come from Lengauer and Tarjan's algorithm (the
// simple form, with path compression): O((n + m) log n) for n modules and m
// imports, whatever the shape of the graph. The depth-first walk and the
// path compression keep their stacks on the heap, so an import chain of a
// million modules needs no deep call stack.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/Digraph.h"

namespace quarvel::query {

// The immediate dominator of a node that only the virtual entry dominates:
// a root, or a node that two roots reach on separate ways.
inline constexpr std::uint32_t kEntry = UINT32_MAX - 1;
// The immediate dominator of a node that no root reaches.
inline constexpr std::uint32_t kUnreachable = UINT32_MAX;

struct DominatorTree {
  // For each node: its immediate dominator, kEntry or kUnreachable.
  std::vector<std::uint32_t> idom;
  // The reachable nodes, each after its immediate dominator (the order in
  // which the depth-first walk from the entry met them).
  std::vector<std::uint32_t> order;

  // For each node, the sum of sizes over the nodes it dominates, itself
  // included: what leaves the program with it. 0 for an unreachable node.
  // sizes holds one figure for each node.
  std::vector<std::uint64_t> Retained(std::span<const std::uint64_t> sizes) const;
};

// The dominator tree of graph from a virtual entry whose successors are the
// roots (nodes of the graph; one named twice counts once).
DominatorTree Dominators(const Digraph& graph, std::span<const std::uint32_t> roots);
// The same with the reversed graph (graph.Reversed()) at hand, as an import
// graph has it.
DominatorTree Dominators(const Digraph& graph, const Digraph& reversed,
                         std::span<const std::uint32_t> roots);

}  // namespace quarvel::query
