#include <gtest/gtest.h>

#include <algorithm>

#include "FoundFixture.h"
#include "query/DotGraph.h"
#include "query/Rebuild.h"
#include "query/TextViews.h"

namespace quarvel::query {
namespace {

ModKey Key(std::uint16_t last) { return ModKey{{0, 0, last}}; }

using test::FoundDescription;
using test::FoundProgramOf;

// A chain Base <- Mid <- Top <- Main, and Side importing Base with a stale
// key; Main imports Side too.
FoundProgram Chain() {
  return FoundProgramOf(
      "Main",
      {
          {.name = "Base", .key = Key(1), .enteredFrom = "Mid", .init = true},
          {.name = "Mid",
           .key = Key(2),
           .enteredFrom = "Top",
           .imports = {{"Base", Key(1)}},
           .init = true},
          {.name = "Side", .key = Key(3), .enteredFrom = "Main", .imports = {{"Base", Key(9)}}},
          {.name = "Top",
           .key = Key(4),
           .enteredFrom = "Main",
           .imports = {{"Mid", Key(2)}},
           .init = true,
           .term = true},
          {.name = "Main",
           .key = Key(5),
           .imports = {{"Top", Key(4)}, {"Side", Key(3)}},
           .init = true},
      });
}

TEST(QueryViews, RebuildNamesStaleImportersAndWithAllTheirImporters) {
  const FoundProgram model = Chain();
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, ImportGraph(model), false), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, ImportGraph(model), true), false),
            "Side\nMain\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, ImportGraph(model), true), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n"
            "Main\timports Side, which is recompiled\n");
}

TEST(QueryViews, GraphAroundAModuleKeepsItsImportsAndImportersUpToTheDepth) {
  const FoundProgram model = Chain();
  const auto nodes = [&](std::string_view around, int depth) {
    const auto dot = DotText(model, ImportGraph(model), {around, depth});
    std::string names;
    if (!dot) return std::string("none");
    for (const FoundModule& m : model.modules) {
      const std::string name(model.Name(m));
      if (dot->text.find("label=\"" + name + "\\n") != std::string::npos) names += name + " ";
    }
    return names;
  };
  EXPECT_EQ(nodes("Mid", 1), "Base Mid Top ");
  EXPECT_EQ(nodes("Mid", 2), "Base Mid Top Main ");
  EXPECT_EQ(nodes("Mid", 0), "Mid ");
  EXPECT_EQ(nodes("Base", 1), "Base Mid Side ");
  EXPECT_EQ(nodes("", 1), "Base Mid Side Top Main ");
  EXPECT_EQ(nodes("Nowhere", 1), "none");
}

// A chain of modules M0 <- M1 <- ... <- M<count-1>, the last the program
// module, and with lone a root of its own that imports nothing: count (or
// count + 1) nodes and count - 1 edges.
FoundProgram LongChain(int count, bool lone) {
  std::vector<FoundDescription> modules;
  if (lone) modules.push_back({.name = "Lone", .key = Key(1)});
  for (int i = 0; i < count; ++i) {
    FoundDescription m{.name = "M" + std::to_string(i), .key = Key(1)};
    if (i + 1 < count) m.enteredFrom = "M" + std::to_string(i + 1);
    if (i > 0) m.imports.push_back({"M" + std::to_string(i - 1), Key(1)});
    modules.push_back(std::move(m));
  }
  return FoundProgramOf("M" + std::to_string(count - 1), modules);
}

TEST(QueryViews, GraphAsksForTheQuickerLayoutAboveTwoThousandNodesAndEdges) {
  struct Case {
    int count;
    bool lone;
    std::size_t drawn;  // nodes and edges
    bool quick;
  };
  const std::vector<Case> cases = {
      {1000, true, 2000, false}, {1001, false, 2001, true}, {10, false, 19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    const FoundProgram model = LongChain(c.count, c.lone);
    const auto dot = DotText(model, ImportGraph(model), {});
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->nodes + dot->edges, c.drawn);
    EXPECT_EQ(dot->text.find("  graph [nslimit=0.2, mclimit=0.3];\n") != std::string::npos,
              c.quick);
  }
}

TEST(QueryViews, OrderAndObjectsFollowTheInitialisationOrder) {
  const FoundProgram model = Chain();
  EXPECT_EQ(OrderText(model),
            "Base\tBase.o\tinit\nMid\tMid.o\tinit\nSide\tSide.o\t-\nTop\tTop.o\tinit,term\n"
            "Main\tMain.o\tinit\n");
  EXPECT_EQ(ObjectsText(model), "Base.o\nMid.o\nSide.o\nTop.o\nMain.o\n");
}

TEST(QueryViews, SizeListsTheLargestRetainedFirstTiesInInitialisationOrderThenTheTotal) {
  const FoundProgram model = Chain();
  // Base, Mid, Side, Top, Main; Main is the only root.
  const std::vector<SectionSizes> sizes{{10, 1, 0}, {10, 0, 1}, {8, 2, 1}, {4, 0, 0}, {1, 1, 1}};
  const ModuleCosts costs{sizes, RetainedOf(ImportGraph(model), sizes), {}};
  EXPECT_EQ(SizeText(model, costs),
            "Main\t1\t1\t1\t40\n"   // everything
            "Top\t4\t0\t0\t15\n"    // Top and Mid; Base is Side's too
            "Base\t10\t1\t0\t11\n"  // Base, Mid and Side tie, in initialisation order
            "Mid\t10\t0\t1\t11\n"
            "Side\t8\t2\t1\t11\n"
            "(total)\t33\t4\t3\t40\n");
}

TEST(QueryViews, ShadowedListsEachModulesLaterFilesInSearchOrder) {
  FoundProgram model = Chain();
  model.directories = {"", "lib/", "/usr/lib/"};
  EXPECT_EQ(ShadowedText(model), "");
  // As the walk leaves them: by module, each module's in search order.
  model.shadowed = {{model.Find("Mid"), 1}, {model.Find("Mid"), 2}, {model.Find("Top"), 2}};
  std::sort(model.shadowed.begin(), model.shadowed.end(),
            [](const ShadowedFile& a, const ShadowedFile& b) { return a.module < b.module; });
  EXPECT_EQ(ShadowedText(model),
            "Mid\tMid.o\tlib/Mid.o\t/usr/lib/Mid.o\nTop\tTop.o\t/usr/lib/Top.o\n");
}

}  // namespace
}  // namespace quarvel::query
