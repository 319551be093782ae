// A directed graph over the nodes 0..n-1 in compressed rows: each node's
// successors in a row, those of node v at targets[firstEdge[v]] up to
// targets[firstEdge[v + 1]], so that a graph of a million nodes is two
// vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarvel {
inline namespace support {

class Digraph {
 public:
  // Appends node NodeCount() with the given successors, which must be nodes
  // of the graph once it is complete.
  void AddNode(std::span<const std::uint32_t> successors);

  std::uint32_t NodeCount() const { return static_cast<std::uint32_t>(firstEdge_.size() - 1); }
  std::size_t EdgeCount() const { return targets_.size(); }
  std::span<const std::uint32_t> Successors(std::uint32_t node) const {
    return std::span(targets_).subspan(firstEdge_[node], firstEdge_[node + 1] - firstEdge_[node]);
  }
  // The number of node's first edge: edges are numbered 0..EdgeCount()-1
  // node by node, each node's in the order of its successors.
  std::size_t FirstEdge(std::uint32_t node) const { return firstEdge_[node]; }

  // The graph with every edge turned round: each node's predecessors, in
  // the order of the nodes they come from (a node that has an edge to it
  // twice is named twice); an edge to no node of the graph is left out.
  Digraph Reversed() const;

 private:
  std::vector<std::uint32_t> firstEdge_{0};
  std::vector<std::uint32_t> targets_;
};

}  // namespace support
}  // namespace quarvel
