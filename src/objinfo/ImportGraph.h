// The import graph of a found program, made once from the value and read by
// every view of it: what each module imports and what imports it, and the
// roots. Its nodes are the found modules, by their places in
// FoundProgram::modules, and after them the modules whose object files
// were not found, so that every import is an edge.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "objinfo/FoundProgram.h"
#include "support/Digraph.h"

namespace quarvel {
inline namespace objinfo {

class ImportGraph {
 public:
  explicit ImportGraph(const FoundProgram& found);

  // The found modules are the nodes 0..ModuleCount()-1; the missing ones
  // follow them, in the order the walk first met each (the order of the
  // missing-object problems).
  std::uint32_t ModuleCount() const { return moduleCount_; }
  std::uint32_t NodeCount() const { return imports_.NodeCount(); }
  bool IsMissing(std::uint32_t node) const { return node >= moduleCount_; }
  // The name of a missing node.
  NameId MissingName(std::uint32_t node) const { return missing_[node - moduleCount_]; }
  // The modules that module imports, once for each import, in the order
  // its object file lists them: missing ones too, and those that close a
  // cycle. A missing node imports nothing.
  std::span<const std::uint32_t> Imports(std::uint32_t module) const {
    return imports_.Successors(module);
  }
  // The import of found.imports behind each of Imports(module).
  std::span<const std::uint32_t> ImportPlaces(std::uint32_t module) const {
    return std::span(places_).subspan(imports_.FirstEdge(module),
                                      imports_.Successors(module).size());
  }
  // The modules that import module, once for each import, in module order.
  std::span<const std::uint32_t> Importers(std::uint32_t module) const {
    return importers_.Successors(module);
  }
  // The modules entered from no importer (SystemRTS, CNewLib, the program
  // module), in module order.
  std::span<const std::uint32_t> Roots() const { return roots_; }
  // The imports as a graph, and that graph reversed (the importers), for
  // the algorithms of graphs.
  const Digraph& Edges() const { return imports_; }
  const Digraph& ImporterEdges() const { return importers_; }

 private:
  std::uint32_t moduleCount_ = 0;
  Digraph imports_;
  Digraph importers_;
  std::vector<std::uint32_t> places_;  // by edge of imports_
  std::vector<std::uint32_t> roots_;
  std::vector<NameId> missing_;  // by missing node, from ModuleCount()
};

// A found program and its import graph: the value every view of one run
// reads, made once. It refers to found, which must outlive it.
class ProgramView {
 public:
  explicit ProgramView(const FoundProgram& found) : found_(found), graph_(found) {}

  const FoundProgram& Found() const { return found_; }
  const ImportGraph& Graph() const { return graph_; }

 private:
  const FoundProgram& found_;
  ImportGraph graph_;
};

}  // namespace objinfo
}  // namespace quarvel
