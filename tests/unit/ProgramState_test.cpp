/*
 * Checks the readers of two text inputs: the json document of a program and the list of size
 * budgets. ReadProgramDocument and ReadBudgets each take the text and a name for its source, and
 * answer either the values read or an error that carries that name. The document tests cover the
 * current format, an older one and a table of faults, most of them built by putting one bad piece
 * into an otherwise good document.
 */
#include "query/ProgramState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/Budgets.h"

namespace quarvel::query {
namespace {

// A document of format 4 with one module, its members in the order json
// writes them, with a placeholder for what each case puts in.
std::string Document(const std::string& format, const std::string& module) {
  // Both arguments are pasted in as raw JSON. So format can be 4.5 or -4 as a number, and module
  // can be several objects with commas between them, or no object at all.
  return R"({"format":)" + format + R"(,"generator":"quarvel-query 0.5.0","program":"Main",)" +
         R"("modules":[)" + module + R"(],"missing":[],"mismatches":[],"cycles":[]})";
}

// The retained size, 52, is the sum of the module's own sections: 40 + 10 + 2.
constexpr const char* kModule =
    R"({"name":"Main","key":"000000000001","file":"Main.o","init":true,"term":false,)"
    R"("enteredFrom":null,"size":{"text":40,"data":10,"bss":2},"retained":52,)"
    R"("dominator":null,"imports":[{"name":"A","expected":"00000000000A","matches":true}]})";

TEST(ProgramDocument, ReadsTheMembersDiffCompares) {
  // The unknown member future holds a modules array of its own, which must not be taken for the
  // document's. The two modules also carry different optional members: only A has shadowed, only
  // Main has imports.
  const std::string text =
      R"({"format":4,"program":"Main","future":{"modules":[1]},"modules":[)" +
      std::string(kModule) +
      R"(,{"name":"A","key":"00000000000A","file":"A.o","size":{"text":1,"data":0,"bss":0},)"
      R"("retained":1,"shadowed":["lib/A.o","x/A.o"]}],)"
      R"("missing":[{"name":"Gone","importers":["Main","A"]}],)"
      R"("mismatches":[{"module":"A","key":"00000000000A","importer":"Main","expected":"00000000000B"}],)"
      R"("cycles":[{"importer":"A","module":"Main"}]})";
  const Expected<ProgramState> state = ReadProgramDocument(text, "d.json");
  ASSERT_TRUE(state) << state.error().Text();
  EXPECT_EQ(state->program, "Main");
  ASSERT_EQ(state->modules.size(), 2u);
  EXPECT_EQ(state->modules[0].key, "000000000001");
  EXPECT_EQ(state->modules[0].sizes.bss, 2u);
  EXPECT_EQ(state->modules[0].retained, 52u);
  EXPECT_EQ(state->modules[1].shadowed, (std::vector<std::string>{"lib/A.o", "x/A.o"}));
  ASSERT_EQ(state->missing.size(), 1u);
  EXPECT_EQ(state->missing[0].importers, (std::vector<std::string>{"Main", "A"}));
  ASSERT_EQ(state->mismatches.size(), 1u);
  EXPECT_EQ(state->mismatches[0].expected, "00000000000B");
  ASSERT_EQ(state->cycles.size(), 1u);
  EXPECT_EQ(state->cycles[0].importer, "A");
}

// Format 1 writes a cycle as an array of names, where format 4 has an object. The first two names
// become the importer and the module, so C, B, A, B is read as C importing B and the rest is
// dropped. The module has no size here, which this format allows, and hasSizes tells the caller
// so.
TEST(ProgramDocument, AFormatOneCycleIsItsChain) {
  const std::string text = R"({"format":1,"program":"Main","modules":[{"name":"Main","key":"1"}],)"
                           R"("cycles":[["C","B","A","B"]]})";
  const Expected<ProgramState> state = ReadProgramDocument(text, "d.json");
  ASSERT_TRUE(state) << state.error().Text();
  EXPECT_FALSE(state->hasSizes);
  ASSERT_EQ(state->cycles.size(), 1u);
  EXPECT_EQ(state->cycles[0].importer, "C");
  EXPECT_EQ(state->cycles[0].module, "B");
}

TEST(ProgramDocument, WhatIsWrongIsSaid) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Modules are counted from 0 in the messages, and the members a module must have depend on the
  // format: size and retained are asked for in format 4 but not in format 2. The two modules named
  // B have different keys, so the name alone makes them duplicates. In the last case the space
  // after the document is accepted and the fault is at the x, one byte past the document's size.
  const std::vector<Case> cases = {
      {"", "no JSON at byte 0"},
      {"[1]", "not a json document of quarvel-query (no object)"},
      {R"({"program":"Main","modules":[]})",
       "not a json document of quarvel-query (it has no format)"},
      {Document("5", kModule),
       "format 5, which this quarvel-query does not read (it reads 1 to 4)"},
      {Document("0", kModule),
       "format 0, which this quarvel-query does not read (it reads 1 to 4)"},
      {Document("-4", kModule), "member format is not a whole number of 0 or more"},
      {Document("4.5", kModule), "member format is not a whole number of 0 or more"},
      {Document("4", "1"), "member modules[0] is not an object"},
      {Document("4", R"({"name":7})"), "member modules[0].name is not a string"},
      {Document("4", std::string(kModule) + R"(,{"name":"B","key":"2","size":{"text":null}})"),
       "member modules[1].size.text is not a whole number of 0 or more"},
      {Document("4", R"({"name":"B","key":"2"})"),
       "module 0 lacks its name, key, size or retained (format 4)"},
      {Document("2", R"({"name":"B"})"), "module 0 lacks its name, key (format 2)"},
      {Document("2", R"({"name":"B","key":"1"},{"name":"C","key":"2"},{"name":"B","key":"3"})"),
       "modules 0 and 2 are both B"},
      {R"({"format":4,"modules":[],"cycles":[3]})",
       "member cycles[0] is not an object or an array"},
      {Document("4", kModule) + " x",
       "no JSON at byte " + std::to_string(Document("4", kModule).size() + 1)},
  };
  for (const Case& c : cases) {
    const Expected<ProgramState> state = ReadProgramDocument(c.text, "d.json");
    ASSERT_FALSE(state) << c.text;
    // The source name comes first in the whole text, so a message is compared to its end and not
    // just searched for.
    EXPECT_EQ(state.error().Text(), "d.json: " + c.message) << c.text;
  }
}

TEST(Budgets, LinesAndTheirFaults) {
  const Expected<std::vector<Budget>> read =
      ReadBudgets("# limits\n\nSpell 340,000\r\n  (total)\t1_000_000  \nA 0", "b");
  ASSERT_TRUE(read) << read.error().Text();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].name, "Spell");
  EXPECT_EQ((*read)[0].bytes, 340000u);
  EXPECT_EQ((*read)[0].line, 3u);
  EXPECT_EQ((*read)[1].name, std::string(kTotalName));
  EXPECT_EQ((*read)[1].bytes, 1000000u);
  EXPECT_EQ((*read)[2].bytes, 0u);

  // A separator has to stand between two digits, so a leading, trailing or doubled comma is
  // refused. The longest number is 2^64, one more than 64 bits can hold.
  for (const std::string bad :
       {"A ,100", "A 100,", "A 1,,0", "A 1e3", "A -1", "A 1 2", "A 18446744073709551616", "A"}) {
    const Expected<std::vector<Budget>> refused = ReadBudgets("B 1\n" + bad + "\n", "b");
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().file, "b:2") << bad;
  }
  // The largest 64-bit value is still accepted, so the limit lies exactly between this number and
  // the one refused above.
  const Expected<std::vector<Budget>> most = ReadBudgets("A 18446744073709551615", "b");
  ASSERT_TRUE(most);
  EXPECT_EQ((*most)[0].bytes, 18446744073709551615u);
}

}  // namespace
}  // namespace quarvel::query
