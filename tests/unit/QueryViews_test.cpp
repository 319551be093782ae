#include <gtest/gtest.h>

#include "query/Views.h"

namespace quarvel::query {
namespace {

ModKey Key(std::uint16_t last) { return ModKey{{0, 0, last}}; }

Import Imp(std::string name, std::uint16_t expected, bool matches = true) {
  return Import{std::move(name), Key(expected), matches};
}

// A chain Base <- Mid <- Top <- Main, and Side importing Base with a stale
// key; Main imports Side too.
QueryModel Chain() {
  QueryModel model;
  model.program = "Main";
  model.modules = {
      {"Base", Key(1), "Base.o", true, false, "Mid", {}},
      {"Mid", Key(2), "Mid.o", true, false, "Top", {Imp("Base", 1)}},
      {"Side", Key(3), "Side.o", false, false, "Main", {Imp("Base", 9, false)}},
      {"Top", Key(4), "Top.o", true, true, "Main", {Imp("Mid", 2)}},
      {"Main", Key(5), "Main.o", true, false, "", {Imp("Top", 4), Imp("Side", 3)}},
  };
  return model;
}

TEST(QueryViews, RebuildNamesStaleImportersAndWithAllTheirImporters) {
  const QueryModel model = Chain();
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, false), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, true), false), "Side\nMain\n");
  EXPECT_EQ(RebuildText(ModulesToRecompile(model, true), true),
            "Side\tcompiled against Base 000000000009, which is now 000000000001\n"
            "Main\timports Side, which is recompiled\n");
}

TEST(QueryViews, GraphAroundAModuleKeepsItsImportsAndImportersUpToTheDepth) {
  const QueryModel model = Chain();
  const auto nodes = [&](std::string_view around, int depth) {
    const auto dot = DotText(model, around, depth);
    std::string names;
    if (!dot) return std::string("none");
    for (const Module& m : model.modules) {
      if (dot->find("label=\"" + m.name + "\\n") != std::string::npos) names += m.name + " ";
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

TEST(QueryViews, OrderAndObjectsFollowTheInitialisationOrder) {
  const QueryModel model = Chain();
  EXPECT_EQ(OrderText(model),
            "Base\tBase.o\tinit\nMid\tMid.o\tinit\nSide\tSide.o\t-\nTop\tTop.o\tinit,term\n"
            "Main\tMain.o\tinit\n");
  EXPECT_EQ(ObjectsText(model), "Base.o\nMid.o\nSide.o\nTop.o\nMain.o\n");
}

}  // namespace
}  // namespace quarvel::query
