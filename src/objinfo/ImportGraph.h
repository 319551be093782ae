// The import graph of a found program, made once from the value and read by
// every view of it: what each found module imports and what imports it, by
// the modules' places in FoundProgram::modules, and the roots.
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

  std::uint32_t ModuleCount() const { return imports_.NodeCount(); }
  // The found modules that module imports, once for each import, in the
  // order its object file lists them; imports of modules not found are left
  // out, those that close a cycle are not.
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
  Digraph imports_;
  Digraph importers_;
  std::vector<std::uint32_t> places_;  // by edge of imports_
  std::vector<std::uint32_t> roots_;
};

}  // namespace objinfo
}  // namespace quarvel
