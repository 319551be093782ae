/*
 * Stores a graph's edges row by row as nodes are added, and reverses it in linear time by counting
 * each node's incoming edges, then placing them.
 */
#include "support/Digraph.h"

namespace quarvel {
inline namespace support {

void Digraph::AddNode(std::span<const std::uint32_t> successors) {
  targets_.insert(targets_.end(), successors.begin(), successors.end());
  firstEdge_.push_back(static_cast<std::uint32_t>(targets_.size()));
}

Digraph Digraph::Reversed() const {
  Digraph reversed;
  reversed.firstEdge_.assign(firstEdge_.size(), 0);
  for (const std::uint32_t to : targets_) {
    if (to < NodeCount()) ++reversed.firstEdge_[to + 1];
  }
  // Running sums turn the counts, kept one place up, into row starts: counts 2, 0, 1 give 0, 2, 2,
  // 3.
  for (std::size_t v = 1; v < reversed.firstEdge_.size(); ++v)
    reversed.firstEdge_[v] += reversed.firstEdge_[v - 1];
  reversed.targets_.resize(reversed.firstEdge_.back());
  // The next free place in each row, a copy because firstEdge_ must keep the starts.
  std::vector<std::uint32_t> next(reversed.firstEdge_.begin(), reversed.firstEdge_.end() - 1);
  for (std::uint32_t from = 0; from < NodeCount(); ++from) {
    for (const std::uint32_t to : Successors(from)) {
      if (to < NodeCount()) reversed.targets_[next[to]++] = from;
    }
  }
  return reversed;
}

}  // namespace support
}  // namespace quarvel
