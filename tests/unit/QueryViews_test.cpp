#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "FoundFixture.h"
#include "query/DotGraph.h"
#include "query/ImportChains.h"
#include "query/JsonDocument.h"
#include "query/Rebuild.h"
#include "query/TextViews.h"

namespace quarvel::query {
namespace {

// Sets only the last of the three 16-bit parts, so a key prints as twelve hexadecimal digits that
// end in the number: Key(9) is 000000000009 and Key(0xA2F) is 000000000A2F.
ModKey Key(std::uint16_t last) { return ModKey{{0, 0, last}}; }

using test::FoundDescription;
using test::FoundProgramOf;

// A chain Base <- Mid <- Top <- Main, and Side importing Base with a stale
// key; Main imports Side too.
FoundProgram Chain() {
  // The list order is the initialisation order that the views keep. Side has neither body, which
  // gives OrderText its one dash, and Main, entered from nowhere, is the root. Side's key for
  // Base, 9 against the real 1, is the single mismatch; the other imports repeat the key of the
  // module they name, so such a key has to be changed in both places.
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
  EXPECT_EQ(RebuildText(ModulesToRecompile(ProgramView(model), false), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(ProgramView(model), true), false), "Side\nMain\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(ProgramView(model), true), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n"
            "Main\timports Side, which is recompiled\n");
}

// The importers that json gives each module, followed back, are why's chain
// to it: through the shortest way from the program module, the first of
// equals in import order, and from another root for what the program
// module does not bring in (Low, which only Sys imports).
TEST(QueryViews, FirstReachingImportersFollowedBackAreTheChainsOfWhy) {
  const FoundProgram chain = Chain();
  const FoundProgram roots =
      FoundProgramOf("Main", {{.name = "Low", .enteredFrom = "Sys"},
                              {.name = "Sys", .imports = {{"Low"}}},
                              {.name = "D", .enteredFrom = "B"},
                              {.name = "B", .enteredFrom = "Main", .imports = {{"D"}}},
                              {.name = "C", .enteredFrom = "Main", .imports = {{"D"}}},
                              {.name = "Main", .imports = {{"C"}, {"B"}}}});
  for (const FoundProgram* found : {&chain, &roots}) {
    const ProgramView view(*found);
    const std::vector<std::uint32_t> from = FirstReachingImporters(view);
    ASSERT_EQ(from.size(), found->modules.size());
    for (std::uint32_t at = 0; at < from.size(); ++at) {
      const std::string_view name = found->Name(found->modules[at]);
      SCOPED_TRACE(name);
      ImportChain followed;
      for (std::uint32_t m = at; m != kNoImporter; m = from[m])
        followed.insert(followed.begin(), found->Name(found->modules[m]));
      const auto chains = ImportChains(view, name, false);
      ASSERT_TRUE(chains);
      EXPECT_EQ(followed, chains->front());
    }
  }
  // D through C, Main's first import; Low from Sys, a root of its own.
  const std::vector<std::uint32_t> from = FirstReachingImporters(ProgramView(roots));
  EXPECT_EQ(from, (std::vector<std::uint32_t>{1, kNoImporter, 4, 5, 5, kNoImporter}));
}

TEST(QueryViews, GraphAroundAModuleKeepsItsImportsAndImportersUpToTheDepth) {
  const FoundProgram model = Chain();
  const auto nodes = [&](std::string_view around, int depth) {
    const auto dot = DotText(ProgramView(model), {around, depth});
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

// The missing modules are nodes of their own, each drawn once, numbered in
// the order the walk met them, with an edge from each shown importer; a
// graph around a module shows those its shown modules import.
TEST(QueryViews, GraphDrawsEachMissingModuleOnceWithAnEdgeFromEachShownImporter) {
  FoundProgram model = FoundProgramOf(
      "Main", {{.name = "Low", .key = Key(1), .enteredFrom = "Mid", .imports = {{"Gone"}}},
               {.name = "Mid", .key = Key(2), .enteredFrom = "Main", .imports = {{"Low", Key(1)}}},
               {.name = "Main", .imports = {{"Mid", Key(2)}, {"Lost"}, {"Gone"}}}});
  model.problems = {MissingObject{"Gone", "Gone.o", "", "Low"},
                    MissingObject{"Lost", "Lost.o", "", "Main"},
                    MissingObject{"Gone", "Gone.o", "", "Main"}};
  // The lines of the missing modules' nodes and of the edges to them.
  const auto missingLines = [&](std::string_view around, int depth) {
    const auto dot = DotText(ProgramView(model), {around, depth});
    std::string lines;
    std::istringstream text(dot ? dot->text : "");
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("  x") || line.find(" -> x") != std::string::npos) lines += line + "\n";
    }
    return lines;
  };
  const std::string gone =
      "  x0 [label=\"Gone\\n(missing)\", style=dashed, color=grey, fontcolor=grey];\n";
  const std::string lost =
      "  x1 [label=\"Lost\\n(missing)\", style=dashed, color=grey, fontcolor=grey];\n";
  EXPECT_EQ(missingLines("", 1), gone + "  m0 -> x0;\n" + lost + "  m2 -> x1;\n  m2 -> x0;\n");
  EXPECT_EQ(missingLines("Mid", 0), "");
  EXPECT_EQ(missingLines("Main", 0), lost + "  m2 -> x1;\n" + gone + "  m2 -> x0;\n");
}

// A chain of modules M0 <- M1 <- ... <- M<count-1>, the last the program
// module, and with lone a root of its own that imports nothing: count (or
// count + 1) nodes and count - 1 edges.
FoundProgram LongChain(int count, bool lone) {
  std::vector<FoundDescription> modules;
  // A chain of n modules alone has n nodes and n - 1 edges, an odd sum. The extra node without an
  // edge is what makes an even sum such as 2000 possible.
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
    const auto dot = DotText(ProgramView(model), {});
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
  ModuleCosts costs{sizes, {}, {}};
  FillRetained(ImportGraph(model), costs);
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
  // A shadowed file names a directory by its position in this list, so {Mid, 1} becomes lib/Mid.o.
  // Each line opens with the module and its own object, followed by that module's later files.
  model.directories = {"", "lib/", "/usr/lib/"};
  EXPECT_EQ(ShadowedText(model), "");
  // As the walk leaves them: by module, each module's in search order.
  model.shadowed = {{model.Find("Mid"), 1}, {model.Find("Mid"), 2}, {model.Find("Top"), 2}};
  std::sort(model.shadowed.begin(), model.shadowed.end(),
            [](const ShadowedFile& a, const ShadowedFile& b) { return a.module < b.module; });
  EXPECT_EQ(ShadowedText(model),
            "Mid\tMid.o\tlib/Mid.o\t/usr/lib/Mid.o\nTop\tTop.o\t/usr/lib/Top.o\n");
}

// The json document is the one the JSON library writes of the same values,
// byte for byte, whatever bytes the names hold: quotes, backslashes,
// control characters, UTF-8 and bytes that are no UTF-8 (each written as
// U+FFFD, a truncated sequence at the end too).
TEST(QueryViews, JsonIsWhatTheLibraryWritesOfItsValuesForNamesOfAnyBytes) {
  const std::string_view names[] = {
      "Plain",       "Qu\"ote",  "Back\\slash", "Tab\tNew\nLine\x01\x1f", "Del\x7f",
      "Caf\xc3\xa9", "Lone\xff", "Cut\xe2\x82", "Over\xc0\x80long",       "Sur\xed\xa0\x80",
      "End\xc3",
  };
  for (const std::string_view name : names) {
    SCOPED_TRACE(name);
    FoundProgram model = FoundProgramOf(
        std::string(name),
        {
            {.name = std::string(name) + "Base", .key = Key(1), .enteredFrom = std::string(name)},
            {.name = std::string(name),
             .key = Key(0xA2F),
             .imports = {{std::string(name) + "Base", Key(9)},
                         {std::string(name) + "Gone", Key(3)}},
             .init = true},
        });
    model.directories = {"", std::string(name) + "/"};
    model.shadowed = {{model.Find(std::string(name) + "Base"), 1}};
    model.problems.push_back(MissingObject{std::string(name) + "Gone", std::string(name) + "Gone.o",
                                           "", std::string(name)});
    model.problems.push_back(ImportCycle{std::string(name), std::string(name) + "Base"});
    const std::vector<SectionSizes> sizes{{10, 2, 1}, {4000000000, 0, 7}};
    ModuleCosts costs{sizes, {}, {}};
    FillRetained(ImportGraph(model), costs);
    ASSERT_EQ(costs.dominator, (std::vector<std::uint32_t>{1, kNoDominator}));

    const std::string text = JsonText(ProgramView(model), costs);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto json = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(text,
              json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n');
    const auto& modules = json.at("modules");
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].at("dominator"), modules[1].at("name"));
    EXPECT_TRUE(modules[1].at("dominator").is_null());
    EXPECT_TRUE(modules[1].at("enteredFrom").is_null());
    EXPECT_EQ(modules[1].at("key"), "000000000A2F");
    EXPECT_EQ(modules[1].at("size").at("text"), 4000000000u);
    EXPECT_EQ(modules[1].at("retained"), 4000000000u + 7 + 13);
    EXPECT_EQ(modules[1].at("imports")[0].at("matches"), false);
    EXPECT_EQ(modules[0].at("shadowed").size(), 1u);
    EXPECT_FALSE(modules[1].contains("shadowed"));
    EXPECT_EQ(json.at("missing").size(), 1u);
    EXPECT_EQ(json.at("missing")[0].at("importers")[0], modules[1].at("name"));
    EXPECT_EQ(json.at("mismatches")[0].at("expected"), "000000000009");
    EXPECT_EQ(json.at("cycles")[0].at("importer"), json.at("program"));
    EXPECT_EQ(json.at("directories"),
              nlohmann::ordered_json::array({"", modules[1].at("name").get<std::string>() + "/"}));
  }
}

}  // namespace
}  // namespace quarvel::query
