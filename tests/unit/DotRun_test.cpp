#include "query/DotRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDir.h"

namespace quarvel::query {
namespace {

namespace fs = std::filesystem;

// A dot that fails on the text "fail", naming its input as dot does, and
// otherwise says how many arguments it got and writes the input inside an
// svg element to the file of -o.
constexpr std::string_view kFakeDot = R"sh(#!/bin/sh
if [ "$(cat "$2")" = fail ]; then echo "Error: $2: syntax error" >&2; exit 1; fi
echo "args $#" >&2
if [ "$3" = -o ]; then printf '<svg>%s</svg>' "$(cat "$2")" > "$4"; fi
)sh";

// dot run on a search path with and without it: what it said, the SVG or
// the error, and that no temporary is left either way.
TEST(RunDot, AnswersTheSvgOrWhyNotWithWhatDotSaidInTheUsersNames) {
  const ScratchDir scratch("quarvel_dotrun");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "none");
  fs::create_directories(root / "tmp");
  std::ofstream(root / "bin" / "dot") << kFakeDot;
  fs::permissions(root / "bin" / "dot", fs::perms::owner_all);
  const std::string bin = (root / "bin").string(), none = (root / "none").string();
  struct Case {
    std::string name, searchPath, dot;
    bool toStandardOutput;
    std::string said, svg, error;
  };
  const std::vector<Case> cases = {
      {"to a file", bin, "digraph{}", false, "args 4\n", "<svg>digraph{}</svg>", ""},
      {"to standard output", bin, "digraph{}", true, "args 2\n", "", ""},
      {"dot fails", bin, "fail", false, "Error: out.svg: syntax error\n", "",
       "dot could not render the graph"},
      {"no dot", none, "digraph{}", false, "", "",
       "cannot run dot (No such file or directory): install Graphviz, Debian package "
       "graphviz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DotRun run =
        RunDot(c.dot, (root / "tmp").string() + "/", c.searchPath, c.toStandardOutput, "out.svg");
    EXPECT_EQ(run.said, c.said);
    EXPECT_EQ(run.svg ? *run.svg : "", c.svg);
    EXPECT_EQ(run.svg ? "" : run.svg.error().Text(), c.error);
    EXPECT_TRUE(fs::is_empty(root / "tmp")) << "a temporary is left";
  }
}

}  // namespace
}  // namespace quarvel::query
