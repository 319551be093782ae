// Times the dominator tree and the retained sizes of generated import
// graphs, one Markdown table row a graph:
//
//   dominators_bench [--reps R] [N...]
//
// For each N, a mixed graph: node 0 is SystemRTS and node 1 the program
// module, both roots; every further module is imported by one earlier module
// (so the program module reaches it) and by up to 7 more, imports
// SystemRTS, and one module in fifty also imports a later one, which closes
// a cycle. Then a chain of N modules, each importing the next, SystemRTS
// and one module that all of them import (a walk N deep, and a module with
// N importers). Each figure is the median of R runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "query/Dominators.h"

namespace {

using quarvel::Digraph;
using quarvel::query::DominatorTree;

struct Sample {
  Digraph graph;
  std::vector<std::uint64_t> sizes;
};

std::vector<std::uint64_t> RandomSizes(std::uint32_t n, std::mt19937& random) {
  std::vector<std::uint64_t> sizes(n);
  for (auto& size : sizes) size = 64 + random() % 4096;
  return sizes;
}

Sample Mixed(std::uint32_t n) {
  std::mt19937 random(n);
  std::vector<std::vector<std::uint32_t>> imports(n);
  for (std::uint32_t v = 2; v < n; ++v) {
    imports[std::uniform_int_distribution<std::uint32_t>(1, v - 1)(random)].push_back(v);
    imports[v].push_back(0);
    const auto more = std::uniform_int_distribution<int>(0, 7)(random);
    for (int i = 0; i < more && v > 2; ++i) {
      imports[std::uniform_int_distribution<std::uint32_t>(2, v - 1)(random)].push_back(v);
    }
    if (v + 1 < n && random() % 50 == 0) {
      imports[v].push_back(std::uniform_int_distribution<std::uint32_t>(v + 1, n - 1)(random));
    }
  }
  Sample sample{{}, RandomSizes(n, random)};
  for (const auto& row : imports) sample.graph.AddNode(row);
  return sample;
}

Sample Chain(std::uint32_t n) {
  std::mt19937 random(n);
  Sample sample{{}, RandomSizes(n, random)};
  const std::uint32_t shared = n - 1;
  sample.graph.AddNode({});  // SystemRTS
  for (std::uint32_t v = 1; v < shared; ++v) {
    if (v + 1 < shared) {
      sample.graph.AddNode(std::vector<std::uint32_t>{v + 1, 0, shared});
    } else {
      sample.graph.AddNode(std::vector<std::uint32_t>{0, shared});
    }
  }
  sample.graph.AddNode({});
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

template <typename Work>
double Millis(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Prints the row; false when the program module does not retain what it must.
bool Row(std::string_view label, const Sample& sample, int reps) {
  const std::vector<std::uint32_t> roots{0, 1};
  std::vector<double> dominators, retained;
  std::uint64_t programRetained = 0;
  // The importers, which quarvel-query's import graph holds for every view,
  // are made once, outside the time of the tree.
  const quarvel::Digraph importers = sample.graph.Reversed();
  for (int rep = 0; rep < reps; ++rep) {
    DominatorTree tree;
    dominators.push_back(
        Millis([&] { tree = quarvel::query::Dominators(sample.graph, importers, roots); }));
    std::vector<std::uint64_t> sums;
    retained.push_back(Millis([&] { sums = tree.Retained(sample.sizes); }));
    programRetained = sums[1];
  }
  const double d = Median(dominators);
  const double r = Median(retained);
  const double items = double(sample.graph.NodeCount()) + double(sample.graph.EdgeCount());
  const std::uint64_t total =
      std::accumulate(sample.sizes.begin(), sample.sizes.end(), std::uint64_t{0});
  // SystemRTS imports nothing here, so the program module retains the rest.
  const bool allButSystemRTS = programRetained == total - sample.sizes[0];
  std::printf("| %.*s | %u | %zu | %.2f | %.2f | %.1f | %s |\n", int(label.size()), label.data(),
              sample.graph.NodeCount(), sample.graph.EdgeCount(), d, r, (d + r) * 1e6 / items,
              allButSystemRTS ? "yes" : "NO");
  return allButSystemRTS;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 7;
  std::vector<std::uint32_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (const long n = std::atol(argv[i]); n >= 3 && n <= 10'000'000) {
      sizes.push_back(static_cast<std::uint32_t>(n));
    } else {
      std::fprintf(stderr, "usage: dominators_bench [--reps R] [N...] (N from 3 to 10000000)\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {10'000, 100'000};
  std::printf(
      "| Import graph (dominators and retained sizes) | modules | imports | dominator tree (ms) | "
      "retained (ms) | ns per module and import | program module retains all but SystemRTS |\n"
      "|---|---|---|---|---|---|---|\n");
  bool right = true;
  for (const std::uint32_t n : sizes) {
    right &= Row("mixed, one module in 50 closing a cycle", Mixed(n), reps);
  }
  right &= Row("chain, every module importing SystemRTS and one shared module", Chain(sizes.back()),
               reps);
  return right ? 0 : 1;
}
