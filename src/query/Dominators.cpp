#include "query/Dominators.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace quarvel::query {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// The depth-first walk from the virtual entry (node n of a graph of n nodes,
// whose successors are the roots). The walk numbers the nodes as it enters
// them (preorder; the entry is 0) and keeps each one's parent in its tree;
// the predecessors of a number come from the reversed graph, those that the
// walk reached, as numbers.
class Walk {
 public:
  Walk(const Digraph& graph, const Digraph& reversed, std::span<const std::uint32_t> roots)
      : graph_(graph),
        reversed_(reversed),
        roots_(roots),
        number_(std::size_t{graph.NodeCount()} + 1, kNone),
        root_(graph.NodeCount(), false) {
    vertex_.reserve(number_.size());
    parent_.reserve(number_.size());
    for (const std::uint32_t root : roots) {
      if (root < graph.NodeCount()) root_[root] = true;
    }
    Enter(graph.NodeCount(), kNone);
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      const std::span<const std::uint32_t> next = Successors(top.node);
      if (top.next == next.size()) {
        stack_.pop_back();
        continue;
      }
      const std::uint32_t to = next[top.next++];
      const std::uint32_t from = number_[top.node];
      assert(to < graph.NodeCount() && "a successor that is no node of the graph");
      if (to >= graph.NodeCount()) continue;
      if (number_[to] == kNone) Enter(to, from);
    }
  }

  std::uint32_t Count() const { return static_cast<std::uint32_t>(vertex_.size()); }
  std::uint32_t Vertex(std::uint32_t number) const { return vertex_[number]; }
  std::uint32_t Parent(std::uint32_t number) const { return parent_[number]; }
  const std::vector<std::uint32_t>& Vertices() const { return vertex_; }

  // Calls visit with the number of each predecessor of number w (not the
  // entry's) that the walk reached: the entry's for a root. A predecessor
  // may come more than once.
  template <typename Visit>
  void ForEachPredecessor(std::uint32_t w, Visit visit) const {
    const std::uint32_t node = vertex_[w];
    if (root_[node]) visit(0);
    for (const std::uint32_t from : reversed_.Successors(node)) {
      if (number_[from] != kNone) visit(number_[from]);
    }
  }

 private:
  struct Frame {
    std::uint32_t node;
    std::uint32_t next;  // the successor to look at next
  };
  std::span<const std::uint32_t> Successors(std::uint32_t node) const {
    return node == graph_.NodeCount() ? roots_ : graph_.Successors(node);
  }

  void Enter(std::uint32_t node, std::uint32_t parent) {
    number_[node] = Count();
    vertex_.push_back(node);
    parent_.push_back(parent);
    stack_.push_back({node, 0});
  }

  const Digraph& graph_;
  const Digraph& reversed_;
  std::span<const std::uint32_t> roots_;
  std::vector<std::uint32_t> number_;  // each node's, kNone while not entered
  std::vector<std::uint32_t> vertex_;  // the node of each number
  std::vector<std::uint32_t> parent_;  // the parent's number of each number
  std::vector<bool> root_;             // each node's: a successor of the entry
  std::vector<Frame> stack_;
};

// Lengauer and Tarjan's algorithm on the numbers of the walk: the immediate
// dominator's number of each number but the entry's.
class SemiDominators {
 public:
  explicit SemiDominators(const Walk& walk)
      : semi_(walk.Count()),
        label_(walk.Count()),
        ancestor_(walk.Count(), kNone),
        dom_(walk.Count(), kNone),
        bucketHead_(walk.Count(), kNone),
        bucketNext_(walk.Count(), kNone) {
    std::iota(semi_.begin(), semi_.end(), 0);
    std::iota(label_.begin(), label_.end(), 0);
    for (std::uint32_t w = walk.Count(); w-- > 1;) {
      walk.ForEachPredecessor(
          w, [&](std::uint32_t v) { semi_[w] = std::min(semi_[w], semi_[Eval(v)]); });
      bucketNext_[w] = bucketHead_[semi_[w]];
      bucketHead_[semi_[w]] = w;
      const std::uint32_t parent = walk.Parent(w);
      ancestor_[w] = parent;  // links w below its parent in the forest
      for (std::uint32_t v = bucketHead_[parent]; v != kNone; v = bucketNext_[v]) {
        const std::uint32_t u = Eval(v);
        dom_[v] = semi_[u] < semi_[v] ? u : parent;
      }
      bucketHead_[parent] = kNone;
    }
    for (std::uint32_t w = 1; w < walk.Count(); ++w) {
      if (dom_[w] != semi_[w]) dom_[w] = dom_[dom_[w]];
    }
  }

  std::uint32_t Dom(std::uint32_t number) const { return dom_[number]; }

 private:
  // The number of least semidominator on the forest's path from v up to
  // (not including) the root of its tree; compresses that path as it goes.
  std::uint32_t Eval(std::uint32_t v) {
    if (ancestor_[v] == kNone) return v;
    // The recursive compression, unrolled: the path is walked up first and
    // then shortened from its top down.
    for (std::uint32_t x = v; ancestor_[ancestor_[x]] != kNone; x = ancestor_[x])
      path_.push_back(x);
    while (!path_.empty()) {
      const std::uint32_t x = path_.back();
      path_.pop_back();
      const std::uint32_t a = ancestor_[x];
      if (semi_[label_[a]] < semi_[label_[x]]) label_[x] = label_[a];
      ancestor_[x] = ancestor_[a];
    }
    return label_[v];
  }

  std::vector<std::uint32_t> semi_;
  std::vector<std::uint32_t> label_;
  std::vector<std::uint32_t> ancestor_;
  std::vector<std::uint32_t> dom_;
  std::vector<std::uint32_t> bucketHead_;  // the numbers whose semidominator is this one
  std::vector<std::uint32_t> bucketNext_;
  std::vector<std::uint32_t> path_;
};

}  // namespace

DominatorTree Dominators(const Digraph& graph, std::span<const std::uint32_t> roots) {
  return Dominators(graph, graph.Reversed(), roots);
}

DominatorTree Dominators(const Digraph& graph, const Digraph& reversed,
                         std::span<const std::uint32_t> roots) {
  const Walk walk(graph, reversed, roots);
  const SemiDominators dominators(walk);
  DominatorTree tree{
      std::vector<std::uint32_t>(graph.NodeCount(), kUnreachable),
      std::vector<std::uint32_t>(walk.Vertices().begin() + 1, walk.Vertices().end())};
  for (std::uint32_t w = 1; w < walk.Count(); ++w) {
    const std::uint32_t dom = dominators.Dom(w);
    tree.idom[walk.Vertex(w)] = dom == 0 ? kEntry : walk.Vertex(dom);
  }
  return tree;
}

std::vector<std::uint64_t> DominatorTree::Retained(std::span<const std::uint64_t> sizes) const {
  assert(sizes.size() == idom.size() && "one size for each node");
  std::vector<std::uint64_t> retained(idom.size(), 0);
  for (const std::uint32_t node : order) retained[node] = sizes[node];
  // A node comes after its immediate dominator in order: walked backwards,
  // every node's sum is complete before it is added to its dominator's.
  for (auto node = order.rbegin(); node != order.rend(); ++node) {
    if (const std::uint32_t dom = idom[*node]; dom != kEntry) retained[dom] += retained[*node];
  }
  return retained;
}

}  // namespace quarvel::query
