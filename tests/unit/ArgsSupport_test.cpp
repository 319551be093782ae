/*
 * Checks how a command line becomes typed entries of a ParamsArray, one stage after another. The
 * template functions split the template text into items with a type and a flavor, AllocParamsArray
 * makes one entry per item, and GetParams fills those entries from a line of text. For arguments
 * that arrive as separate words, ProgramArgs hands them out one at a time, BuildArgLine quotes
 * them into one line, and ProcessCLI takes them through to the filled array. An array has to be
 * made from the same template that is later passed to the parser. Tests share no state, but
 * several reuse one array across calls to see what a second parse keeps.
 */
#include "support/ArgsSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Failed.h"
#include "driver/CommandLine.h"
#include "support/ArgLine.h"
#include "support/ProgramArgs.h"

namespace quarvel {
namespace {

using Items = std::vector<std::string>;
using ParamType::BoolParam;
using ParamType::NumParam;
using ParamType::StrParam;

// Entry positions of the program's template.
enum Pos {
  // The values are indices into the array, so they must follow the order of the items in
  // kTemplate. Entries 2, 6, 7, 10 and 11 have no name here and are written as plain numbers where
  // a case needs them.
  kInfil = 0,
  kIndir = 1,
  kStack = 3,
  // Both "-g" and "-incldbg" lead to this one entry.
  kG = 4,
  kLibname = 5,
  kVerbose = 8,
  // An entry of its own: "-VERBOSE+" sets this one and leaves kVerbose not given.
  kVerbosePlus = 9,
  kHelp = 12
};

ParamsArray ProgramParams() {
  // A failure is recorded with ADD_FAILURE because the ASSERT macros return without a value and so
  // cannot be used in a function that returns an array. The caller then goes on with an empty
  // array.
  Expected<ParamsArray> params = AllocParamsArray(kTemplate);
  if (params) return std::move(*params);
  ADD_FAILURE() << params.error().message;
  return {};
}

// The message of the error that answer holds, and whether its code says
// that the array was not made from the template.
template <typename T>
std::string Refusal(const Expected<T>& answer) {
  // "no error" stands in for a success, so a comparison with an expected message fails with
  // readable text and error() is not read on an answer that holds none.
  return answer ? "no error" : answer.error().message;
}

bool NotOfTemplate(const Expected<void>& answer) {
  // The test for success comes first, so error() is read only when there is an error.
  return !answer && answer.error().CodeAs<ArgsFault>() == ArgsFault::kNotOfTemplate;
}

// --- The template ----------------------------------------------------------

TEST(Template, ProgramTemplateHasThirteenTypedEntries) {
  EXPECT_EQ(ParamCountFromTemplate(kTemplate), 13u);
  // In template order: entries 0 to 2 and 5 to 7 hold text, 3 a number, 4 and 8 to 12 are
  // switches. An item added to or moved in the template must be changed here and in Pos as well.
  const std::vector<ParamType> want = {StrParam,  StrParam,  StrParam, NumParam,  BoolParam,
                                       StrParam,  StrParam,  StrParam, BoolParam, BoolParam,
                                       BoolParam, BoolParam, BoolParam};
  const ParamsArray params = ProgramParams();
  ASSERT_EQ(params.size(), want.size());
  // The type is asked of the template and of the allocated entry, since both must agree. All else
  // in a new entry is at its default: not given, number 0, flag off and no text, which is
  // different from an empty text.
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(*ParamTypeFromTemplate(kTemplate, i), want[i]) << i;
    EXPECT_EQ(params[i].type, want[i]) << i;
    EXPECT_FALSE(params[i].given);
    EXPECT_EQ(params[i].num, 0);
    EXPECT_FALSE(params[i].flag);
    EXPECT_FALSE(params[i].str.has_value());
    EXPECT_EQ(*ParamFlavorFromTemplate(kTemplate, i), ParamFlavor::SingleFlavor);
  }
}

TEST(Template, ItemListFollowsCommasBlanksAndTheFirstEmptyItem) {
  struct Case {
    std::string tmpl;
    std::vector<std::string> items;
  };
  // Commas side by side make no item and are passed over, but an item of blanks alone ends the
  // list: "A, ,B" has just A. Blanks after an item are cut while those before it belong to it, so
  // "A  ,  B  " gives "A" and "  B".
  const std::vector<Case> cases = {
      {"A,B", {"A", "B"}},
      {",,A,,,B,", {"A", "B"}},
      {"A  ,  B  ", {"A", "  B"}},
      {"A, ,B", {"A"}},
      {"   ", {}},
      {"", {}},
      {",,,", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> items;
    ForEachTemplateItem(c.tmpl, kAllItems, [&](std::string_view item) {
      items.emplace_back(item);
      return true;
    });
    EXPECT_EQ(items, c.items) << '"' << c.tmpl << '"';
    // The count has to follow the same splitting rules as the walk, as the array's size and the
    // indices of its entries depend on both.
    EXPECT_EQ(ParamCountFromTemplate(c.tmpl), c.items.size()) << '"' << c.tmpl << '"';
  }
}

TEST(Template, ForEachStopsWhenTheActionAnswersFalseAndVisitsOnlyTheIndex) {
  std::vector<std::string> seen;
  // The item for which the action answers false has been visited already, so B is seen and C is
  // not.
  ForEachTemplateItem("A,B,C", kAllItems, [&](std::string_view item) {
    seen.emplace_back(item);
    return item != "B";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
  seen.clear();
  // An index counts items from 0, so 2 visits C alone, and the action is not called for A and B.
  ForEachTemplateItem("A,B,C", 2, [&](std::string_view item) {
    seen.emplace_back(item);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"C"}));
}

TEST(Template, TypeAndFlavorComeFromUpperCaseModifiersAfterTheFirstCharacter) {
  struct Case {
    std::string item;
    ParamType type;
    ParamFlavor flavor;
  };
  // A later /N wins over /S in "X/S/N", and letters that set no type or flavor, such as K and A,
  // change nothing. Lower-case modifiers are not recognised. In "/N" the slash is the first
  // character and so belongs to the name, which leaves a single text item.
  const std::vector<Case> cases = {
      {"X", StrParam, ParamFlavor::SingleFlavor},
      {"X/K", StrParam, ParamFlavor::SingleFlavor},
      {"X/N", NumParam, ParamFlavor::SingleFlavor},
      {"X/S", BoolParam, ParamFlavor::SingleFlavor},
      {"X/T", BoolParam, ParamFlavor::SingleFlavor},
      {"X/S/N", NumParam, ParamFlavor::SingleFlavor},
      {"X/M", StrParam, ParamFlavor::MultiFlavor},
      {"X/A/M/K", StrParam, ParamFlavor::MultiFlavor},
      {"X/n", StrParam, ParamFlavor::SingleFlavor},
      {"X/s/m", StrParam, ParamFlavor::SingleFlavor},
      {"/N", StrParam, ParamFlavor::SingleFlavor},
      {"/M", StrParam, ParamFlavor::SingleFlavor},
  };
  for (const auto& c : cases) {
    // The item under test is put second, at index 1, so that finding the right item is checked
    // along with reading its modifiers.
    const std::string tmpl = "first," + c.item;
    EXPECT_EQ(*ParamTypeFromTemplate(tmpl, 1), c.type) << c.item;
    EXPECT_EQ(*ParamFlavorFromTemplate(tmpl, 1), c.flavor) << c.item;
  }
}

TEST(Template, ItemBeyondTheTemplateIsAnError) {
  // The thirteen items have the indices 0 to 12, so 13 is the first one past the end. In "A, ,B"
  // the blank item ends the list after A, which makes 1 past the end there.
  EXPECT_EQ(Refusal(ParamTypeFromTemplate(kTemplate, 13)), "Bad template in ParamTypeFromTemplate");
  EXPECT_EQ(Refusal(ParamFlavorFromTemplate("A, ,B", 1)),
            "Bad template in ParamFlavorFromTemplate");
}

// --- The array -----------------------------------------------------------

TEST(ParamsArray, TemplateWithoutItemsGivesNone) {
  // An array without entries is refused as an error and not returned empty.
  for (const char* tmpl : {"", " ", ",,"})
    EXPECT_EQ(Refusal(AllocParamsArray(tmpl)), "a template of no items") << '"' << tmpl << '"';
}

TEST(ParamsArray, TemplateOfMoreThanTenThousandItemsGivesNone) {
  std::string tmpl;
  for (int i = 0; i < 10001; ++i) tmpl += "A,";
  EXPECT_EQ(Refusal(AllocParamsArray(tmpl)), "a template of more than 10000 items");
  // The text is 10001 times "A,", so cutting two characters takes off one whole item. The comma
  // left at the end adds none, which leaves exactly the 10000 that are still allowed.
  tmpl.resize(tmpl.size() - 2);  // 10000 items
  EXPECT_EQ(AllocParamsArray(tmpl)->size(), 10000u);
  // Appending ",A" puts two commas side by side, which count as one separator, so there are 10001
  // items again. The array gets the same size so that the refusal cannot come from a difference in
  // length.
  tmpl += ",A";
  ParamsArray params(10001);
  const Expected<void> tooMany = GetParams("x", tmpl, params);
  EXPECT_EQ(Refusal(tooMany), "ALLOCATE(argarray) FAIL in GetParams");
  EXPECT_TRUE(NotOfTemplate(tooMany));
}

// --- Accepted lines of the program's template ------------------------------

struct Good {
  std::string line;
  std::map<int, std::string> strings;  // entry -> text
  // entry -> number
  std::map<int, std::int32_t> numbers;
  // Entries that must be given with their flag on. An entry is listed in just one of the three
  // members, because the test adds up their sizes.
  std::vector<int> switches;
};

TEST(GetParams, AcceptedLinesFillTheirEntries) {
  // Case is ignored in keywords, and the word after a keyword that takes a value is that value,
  // even "-g". Quotes turn a keyword into a plain value and end the item at once, so "-g" may
  // follow directly. Inside quotes "**" gives '*', "*N" a line feed, "*e" character 1B and "*x"
  // just x. A line feed outside quotes ends the line. The expected text is split after \x1b
  // because the following e would be read as another hexadecimal digit.
  const std::vector<Good> cases = {
      {"Main -g", {{kInfil, "Main"}}, {}, {kG}},
      {"Main -incldbg", {{kInfil, "Main"}}, {}, {kG}},
      {"-G Main", {{kInfil, "Main"}}, {}, {kG}},
      {"-stack 40000 Main", {{kInfil, "Main"}}, {{kStack, 40000}}, {}},
      {"-stack=0 Main", {{kInfil, "Main"}}, {{kStack, 0}}, {}},
      {"Main -stack -1", {{kInfil, "Main"}}, {{kStack, -1}}, {}},
      {"Main -stack +12", {{kInfil, "Main"}}, {{kStack, 12}}, {}},
      {"Main -stack 2147483647", {{kInfil, "Main"}}, {{kStack, 2147483647}}, {}},
      {"Main -stack=-2147483648", {{kInfil, "Main"}}, {{kStack, -2147483647 - 1}}, {}},
      {"Main -stack \"77\"", {{kInfil, "Main"}}, {{kStack, 77}}, {}},
      {"-VERBOSE+ Main", {{kInfil, "Main"}}, {}, {kVerbosePlus}},
      {"-verbose Main", {{kInfil, "Main"}}, {}, {kVerbose}},
      {"-infil Main", {{kInfil, "Main"}}, {}, {}},
      {"-INFIL=Work:Dev/Main.mod", {{kInfil, "Work:Dev/Main.mod"}}, {}, {}},
      {"-indir=dir Main", {{kInfil, "Main"}, {kIndir, "dir"}}, {}, {}},
      {"Main -indir \"My Dir\"", {{kInfil, "Main"}, {kIndir, "My Dir"}}, {}, {}},
      {"-indir=\"a b\" Main", {{kInfil, "Main"}, {kIndir, "a b"}}, {}, {}},
      {"-indir=a=b Main", {{kInfil, "Main"}, {kIndir, "a=b"}}, {}, {}},
      {"Main -indir -g", {{kInfil, "Main"}, {kIndir, "-g"}}, {}, {}},
      {"-libname libm.a Main", {{kInfil, "Main"}, {kLibname, "libm.a"}}, {}, {}},
      {"\"-g\"", {{kInfil, "-g"}}, {}, {}},
      {"\"\"", {{kInfil, ""}}, {}, {}},
      {"a=b", {{kInfil, "a=b"}}, {}, {}},
      {"Ma\"in", {{kInfil, "Ma\"in"}}, {}, {}},
      {"\"a**b*\"c*Nd*ee*x\"",
       {{kInfil,
         "a*b\"c\nd\x1b"
         "ex"}},
       {},
       {}},
      {"\"My Prog\"-g", {{kInfil, "My Prog"}}, {}, {kG}},
      {" \t Main\t-g  ", {{kInfil, "Main"}}, {}, {kG}},
      {"Main -g -g", {{kInfil, "Main"}}, {}, {kG}},
      {"Main\n-indir x", {{kInfil, "Main"}}, {}, {}},
      {"-help Main", {{kInfil, "Main"}}, {}, {kHelp}},
      {"-listfil x -listmap m -outdir o Main -debug -version",
       {{kInfil, "Main"}, {6, "m"}, {7, "x"}, {2, "o"}},
       {},
       {10, 11}},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    ParamsArray params = ProgramParams();
    ASSERT_TRUE(GetParams(c.line, kTemplate, params));
    // The number of given entries must equal what the case lists, so an entry filled by mistake
    // fails the test although no loop below looks at it. For "Main -g" that is one text and one
    // switch, hence 2.
    std::size_t given = 0;
    for (std::size_t i = 0; i < params.size(); ++i) given += params[i].given;
    EXPECT_EQ(given, c.strings.size() + c.numbers.size() + c.switches.size());
    for (const auto& [i, text] : c.strings) {
      EXPECT_TRUE(params[i].given) << i;
      EXPECT_EQ(params[i].str.value_or("<none>"), text) << i;
    }
    for (const auto& [i, number] : c.numbers) {
      EXPECT_TRUE(params[i].given) << i;
      EXPECT_EQ(params[i].num, number) << i;
    }
    for (const int i : c.switches) {
      EXPECT_TRUE(params[i].given) << i;
      EXPECT_TRUE(params[i].flag) << i;
    }
  }
}

// --- Rejected lines of the program's template ------------------------------

TEST(GetParams, LinesThatBreakARuleAreRejectedAsAWholeNamingTheItemAtFault) {
  // The member why is shown in the trace only and is not compared with the message. The comparison
  // covers the item alone.
  struct Bad {
    std::string line;
    std::string item;  // as it stands on the line; a missing item's name
    std::string why;
  };
  // A number must be the whole item, in decimal and without blanks, and fit in 32 signed bits. "="
  // must be followed directly by its value, so "-indir= dir" fails although a word follows. In
  // "Main*" with a quote after the star, "*" escapes that quote and the text stays open. A keyword
  // at the end without its value is reported ahead of a missing -infil.
  const std::vector<Bad> cases = {
      {"", "-infil", "empty line: no value for -infil"},
      {" ", "-infil", "blank line: no value for -infil"},
      {"\n", "-infil", "empty line: no value for -infil"},
      {"-help", "-infil", "-infil missing"},
      {"-g -verbose", "-infil", "-infil missing"},
      {"-indir dir", "-infil", "-infil missing"},
      {"Main -indir", "-indir", "name without its value"},
      {"Main -stack", "-stack", "name without its value"},
      {"-indir", "-indir", "name without its value"},
      {"Main -indir=", "-indir=", "\"=\" without a value"},
      {"Main -indir= dir", "-indir=", "\"=\" without a value"},
      {"Main -stack=", "-stack=", "\"=\" without a value"},
      {"-g=Main", "-g=Main", "a value where a switch stands"},
      {"-verbose=\"\"", "-verbose=\"\"", "a value where a switch stands"},
      {"-stack x Main", "x", "not a number"},
      {"Main -stack 1x", "1x", "not a number"},
      {"Main -stack \"\"", "", "not a number"},
      {"Main -stack \" 1\"", " 1", "not a number"},
      {"Main -stack 0x10", "0x10", "not a number"},
      {"Main -stack -", "-", "not a number"},
      {"Main -stack 2147483648", "2147483648", "outside the signed 32-bit range"},
      {"Main -stack -2147483649", "-2147483649", "outside the signed 32-bit range"},
      {"Main -stack 99999999999999999999999", "99999999999999999999999",
       "outside the signed 32-bit range"},
      {"\"Main", "\"Main", "a quote without its end"},
      {"Main -indir \"My Dir", "\"My Dir", "a quote without its end"},
      {"\"Main*\"", "\"Main*\"", "a quote without its end"},
      {"\"Main*", "\"Main*", "a quote without its end"},
      {"\"Main\n\"", "\"Main", "a quote without its end"},
      {"Main Other", "Other", "more values than items"},
      {"Main -infil Other", "-infil", "a second value for -infil"},
      {"Main -indir a -indir b", "-indir", "a second value for -indir"},
      {"Main -stack 1 -stack 2", "-stack", "a second value for -stack"},
      {"Main -g Main", "Main", "more values than items"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE("line '" + c.line + "': " + c.why);
    ParamsArray params = ProgramParams();
    const Expected<void> parsed = GetParams(c.line, kTemplate, params);
    ASSERT_FALSE(parsed);
    const std::string& why = parsed.error().message;
    EXPECT_TRUE(why.starts_with("'" + c.item + "' ")) << why;
    // The 3 stands for the two single quotes around the item and the blank after them, so there
    // must be at least one more character that tells the reason.
    EXPECT_GT(why.size(), c.item.size() + 3) << "says what is wrong: " << why;
    // A refused line leaves nothing behind: in "Main Other" the first word is acceptable, yet
    // -infil must not be filled when the second is refused.
    for (const ParamEntry& entry : params) {
      EXPECT_FALSE(entry.given);
      EXPECT_FALSE(entry.str.has_value());
    }
  }
}

TEST(GetParams, OverlongArgvItemEndsTheItemsSoTheLineIsRejected) {
  // Each overlong item has 201 characters, one above the limit. It ends the list, so in the third
  // case the "Main" after it must not be taken as -infil in its place.
  const std::vector<Items> cases = {
      {"-infil", std::string(201, 'M')},
      {"Main", "-stack", std::string(201, '1')},
      {std::string(201, 'M'), "Main"},
      {"Main", "-indir", std::string(201, 'd'), "-g"},
  };
  for (const Items& items : cases) {
    ProgramArgs args(items);
    ParamsArray params = ProgramParams();
    EXPECT_TRUE(test::Failed(ProcessCLI(kTemplate, args, params))) << items.back();
  }
  // Exactly 200 characters still pass and arrive uncut.
  ProgramArgs args({"Main", "-indir", std::string(200, 'd')});
  ParamsArray params = ProgramParams();
  ASSERT_TRUE(ProcessCLI(kTemplate, args, params));
  EXPECT_EQ(params[kIndir].str, std::string(200, 'd'));
}

// A line whose items a limit ended is refused, naming the keyword of the
// item left out and the limit it passed, even where the items before it
// would make a line that fits.
TEST(ProcessCLI, AnItemPastALimitIsRefusedNamingItsKeywordAndTheLimit) {
  const std::string d201(201, 'd');
  const std::string itemLimit = " characters, more than the 200 an argument may have";
  const std::string textLimit = " characters long, more than the 10000 they may have together";
  // 9827 characters of argument text that the template takes.
  Items near = {"Main"};
  // Each round adds 209 characters: a blank, the 8 of "-listfil", a blank and the 199 of the
  // value. With the 4 of "Main", 47 rounds give 4 + 9823 = 9827.
  for (int i = 0; i < 47; ++i) near.insert(near.end(), {"-listfil", std::string(199, 'v')});
  // The list is copied on each call, so near keeps its length and the totals expected below hold
  // for each case.
  const auto nearThen = [&near](Items more) {
    Items items = near;
    items.insert(items.end(), more.begin(), more.end());
    return items;
  };
  struct Case {
    Items items;
    std::string why;
  };
  // The name in the message is the keyword before the value, or -infil for a word that would fill
  // it by position. Once "Main" has filled -infil, the word itself is named, cut to 40 characters.
  // "-listmap=" counts with its value, 9 + 195 = 204. Blanks count in the total: 9827 + 1 + 6 + 1
  // + 199 = 10034. The 170 x bring it to 9998, so "-g" with its blank is the item that passes the
  // limit, at 10001.
  const std::vector<Case> cases = {
      {{"Main", "-outdir", d201}, "'-outdir' is given a value of 201" + itemLimit},
      {{"-indir", d201, "Main"}, "'-indir' is given a value of 201" + itemLimit},
      {{"Main", "-listmap=" + std::string(195, 'm')},
       "'-listmap' is given a value in an argument of 204" + itemLimit},
      {{d201}, "'-infil' is given a value of 201" + itemLimit},
      {{"-g", d201, "-verbose"}, "'-infil' is given a value of 201" + itemLimit},
      {{"Main", "-stack", d201}, "'-stack' is given a value of 201" + itemLimit},
      {{"Main", "-g", d201}, "'" + std::string(40, 'd') + "...' is an argument of 201" + itemLimit},
      {nearThen({"-indir", std::string(199, 'i')}),
       "'-indir' is given a value that makes the arguments 10034" + textLimit},
      {nearThen({std::string(170, 'x'), "-g"}), "'-g' makes the arguments 10001" + textLimit},
      {nearThen({std::string(199, 'x')}),
       "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' makes "
       "the arguments 10027" +
           textLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProgramArgs args(c.items);
    ParamsArray params = ProgramParams();
    const Expected<void> read = ProcessCLI(kTemplate, args, params);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.why);
    for (const ParamEntry& entry : params) EXPECT_FALSE(entry.given);
  }
}

// --- Further parser behaviour on small templates ---------------------------

TEST(GetParams, PositionalValuesFillTheFirstEmptyItemThatTakesThem) {
  // The switch at 0 and the keyword-only item at 1 take no value by position, which leaves FROM at
  // 2, NUM at 3 and TO at 4 to be filled in that order.
  const std::string tmpl = "SW/S,KEY/K,FROM,NUM/N,TO";
  auto params = AllocParamsArray(tmpl);
  ASSERT_TRUE(params);
  ASSERT_TRUE(GetParams("a 5 b", tmpl, *params));
  EXPECT_EQ((*params)[2].str, "a");
  EXPECT_EQ((*params)[3].num, 5);
  EXPECT_EQ((*params)[4].str, "b");
  EXPECT_FALSE((*params)[0].given);
  EXPECT_FALSE((*params)[1].given);

  // FROM is filled by name, so the next free item for "7" is NUM, and "b" goes on to TO. The array
  // is the one from the call before, whose given marks must not count as filled.
  ASSERT_TRUE(GetParams("FROM a 7 b", tmpl, *params));
  EXPECT_EQ((*params)[3].num, 7);
  EXPECT_EQ((*params)[4].str, "b");
  // The parser does not look for a later item that would suit the value better.
  EXPECT_TRUE(
      test::Failed(GetParams("FROM a b", tmpl, *params)));  // NUM comes before TO: "b" is no number

  // Named items may come in any order. With TO and KEY taken by name, "x" goes to FROM, the first
  // item open to a value by position.
  ASSERT_TRUE(GetParams("to t key k x", tmpl, *params));
  EXPECT_EQ((*params)[1].str, "k");
  EXPECT_EQ((*params)[2].str, "x");
  EXPECT_EQ((*params)[4].str, "t");
}

TEST(GetParams, KeywordOnlyItemIsNotFilledByPosition) {
  const std::string tmpl = "KEY/K";
  auto params = AllocParamsArray(tmpl);
  ASSERT_TRUE(params);
  EXPECT_TRUE(test::Failed(GetParams("value", tmpl, *params)));
  EXPECT_TRUE(GetParams("key value", tmpl, *params));
}

TEST(GetParams, RequiredSwitchMustBeNamed) {
  auto params = AllocParamsArray("FORCE/A/S,NAME");
  ASSERT_TRUE(params);
  // "x" fills NAME, so the line fails just because the required switch is absent. A value by
  // position cannot stand for a switch.
  EXPECT_TRUE(test::Failed(GetParams("x", "FORCE/A/S,NAME", *params)));
  EXPECT_TRUE(GetParams("x force", "FORCE/A/S,NAME", *params));
}

TEST(GetParams, MultiItemCollectsQuotedValuesAndAppendsToWhatItHolds) {
  const std::string tmpl = "FILES/M,TO/K";
  auto params = AllocParamsArray(tmpl);
  ASSERT_TRUE(params);
  // Each value is put in quotes, with one blank between two of them, so that a value with a blank
  // in it can still be told apart. The text is 3 + 1 + 5 = 9 characters long, with nothing after
  // the last quote.
  ASSERT_TRUE(GetParams("a \"b c\"", tmpl, *params));
  EXPECT_EQ((*params)[0].str, "\"a\" \"b c\"");
  EXPECT_EQ((*params)[0].str->size(), 9u);

  // "e" goes back to FILES by position after TO has had its value. The new values are appended to
  // the text of the first call with no blank at the seam, so a caller who wants a fresh list needs
  // a fresh array.
  ASSERT_TRUE(GetParams("FILES d TO x e", tmpl, *params));
  EXPECT_EQ((*params)[0].str, "\"a\" \"b c\"\"d\" \"e\"");
  EXPECT_EQ((*params)[1].str, "x");
}

TEST(GetParams, MultiItemTakesAtMostAThousandValues) {
  const std::string tmpl = "FILES/M";
  auto params = AllocParamsArray(tmpl);
  ASSERT_TRUE(params);
  std::string line;
  // The line ends in a blank, so adding "v" below makes a separate value, number 1001, and not a
  // longer last one.
  for (int i = 0; i < 1000; ++i) line += "v ";
  EXPECT_TRUE(GetParams(line, tmpl, *params));
  EXPECT_TRUE(test::Failed(GetParams(line + "v", tmpl, *params)));
}

TEST(GetParams, SingleStringValueIsCutToTenThousandCharacters) {
  auto params = AllocParamsArray("NAME");
  ASSERT_TRUE(params);
  // A text that is too long is shortened and still accepted, unlike a value past the 200
  // characters of ProgramArgs, which makes ProcessCLI refuse the line.
  ASSERT_TRUE(GetParams(std::string(10005, 'n'), "NAME", *params));
  EXPECT_EQ((*params)[0].str, std::string(10000, 'n'));
}

TEST(GetParams, ResetsGivenFlagsButKeepsValuesOfItemsNotSupplied) {
  ParamsArray params = ProgramParams();
  ASSERT_TRUE(GetParams("Main -indir x -stack 9 -g", kTemplate, params));
  // The second line supplies -infil alone. The other entries lose their given mark but keep text
  // and number, so a caller must test given before using a value.
  ASSERT_TRUE(GetParams("Other", kTemplate, params));
  EXPECT_EQ(params[kInfil].str, "Other");
  EXPECT_FALSE(params[kIndir].given);
  EXPECT_EQ(params[kIndir].str, "x");
  EXPECT_FALSE(params[kStack].given);
  EXPECT_EQ(params[kStack].num, 9);
  EXPECT_FALSE(params[kG].given);

  // A refused line clears the given marks as well, while "Other" from the last good line stays in
  // the entry.
  ASSERT_TRUE(test::Failed(GetParams("-help", kTemplate, params)));
  EXPECT_FALSE(params[kInfil].given);
  EXPECT_EQ(params[kInfil].str, "Other");
}

TEST(GetParams, ArrayMadeFromAnotherTemplateIsTheCallersFault) {
  auto params = AllocParamsArray("A,B/S");
  ASSERT_TRUE(params);
  // "A,B/N" has the same number of items but a number where the array has a switch, and "A" has
  // one item where the array has two. Both kinds of difference count as a mismatch.
  for (const char* other : {"A,B/N", "A"}) {
    const Expected<void> got = GetParams("x", other, *params);
    EXPECT_EQ(Refusal(got), "GetParams:ptype mismatch") << other;
    EXPECT_TRUE(NotOfTemplate(got)) << other;
  }
  // A line the template refuses is of the line, not of the array.
  const Expected<void> refused = GetParams("x y z", "A,B/S", *params);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().CodeAs<ArgsFault>(), ArgsFault::kRefusedLine);
}

TEST(GetParams, TemplateWithABlankItemHasOnlyTheItemsBeforeIt) {
  auto params = AllocParamsArray("A, ,B");
  ASSERT_TRUE(params);
  EXPECT_EQ(params->size(), 1u);
  // As B is not a keyword here, "B" fills A and "x" has no item left.
  EXPECT_TRUE(test::Failed(GetParams("B x", "A, ,B", *params)));  // B is no item: two values
}

// --- The argument line from the process's items ----------------------------

TEST(BuildArgLine, JoinsItemsEachAsOneValue) {
  struct Case {
    Items items;
    std::string line;
  };
  // A word is quoted when it is empty or holds a blank, a tab, '=', '*', a quote or a line feed.
  // In quotes '*' is doubled, a quote becomes *" and a line feed *N, while a tab stays. For
  // KEYWORD=VALUE only the value is quoted. "-indir=" and "-g=1" stay bare, so that the parser can
  // still refuse them. "-indirx" is no keyword, so that word is quoted whole. With no items the
  // line is just its line feed.
  const std::vector<Case> cases = {
      {{}, "\n"},
      {{"Main"}, "Main\n"},
      {{"Main", "My Prog"}, "Main \"My Prog\"\n"},
      {{"a=b"}, "\"a=b\"\n"},
      {{"=b"}, "\"=b\"\n"},
      {{"x*y"}, "\"x**y\"\n"},
      {{"say \"hi\""}, "\"say *\"hi*\"\"\n"},
      {{"a\nb", "t\tab"}, "\"a*Nb\" \"t\tab\"\n"},
      {{"", "Main"}, "\"\" Main\n"},
      {{"Main", std::string(201, 'x'), "-g"}, "Main\n"},
      // The host's argv holds only the user's words: none is dropped.
      {{"WAIT", "5", "Main"}, "WAIT 5 Main\n"},
      {{"Cli", "-g"}, "Cli -g\n"},
      // A keyword of the template and its value in one word.
      {{"-indir=inc/", "Main"}, "-indir=inc/ Main\n"},
      {{"-INFIL=Main"}, "-INFIL=Main\n"},
      {{"-indir=a b"}, "-indir=\"a b\"\n"},
      {{"-indir=x=y"}, "-indir=\"x=y\"\n"},
      {{"-indir=say \"*\""}, "-indir=\"say *\"***\"\"\n"},
      {{"-indir="}, "-indir=\n"},
      {{"-g=1"}, "-g=1\n"},
      {{"-indirx=y"}, "\"-indirx=y\"\n"},
      // The item after a keyword is its value, even one that reads NAME=VALUE.
      {{"-indir", "-outdir=x", "Main"}, "-indir \"-outdir=x\" Main\n"},
      {{"-indir", "-indir", "-g=1"}, "-indir -indir -g=1\n"},
  };
  for (const Case& c : cases) {
    ProgramArgs args(c.items);
    EXPECT_EQ(BuildArgLine(kTemplate, args), c.line) << c.items.front();
    // Building the line uses up the items, also when an overlong one ended them early.
    EXPECT_FALSE(args.IsPresent());
  }
}

// A platform that puts the words of the way the program was started among
// the user's items: those words are dropped, STARTPRI and WAIT with the
// item after them.
TEST(BuildArgLine, DropsStartOptionWordsOfASourceThatMayHoldThem) {
  struct Case {
    Items items;
    std::string line;
  };
  // The words match in either case but only as a whole, so CLIX stays, as does WAIT with quote
  // characters in it. A word dropped from the front leaves its blank behind, hence " Main". In the
  // case with two WAITs, the second counts as a start word too and takes "1" with it, so "2"
  // stays.
  const std::vector<Case> cases = {
      {{"WAIT", "5", "Main"}, " Main\n"},
      {{"Main", "CLI", "-g"}, "Main -g\n"},
      {{"cli", "Main"}, " Main\n"},
      {{"Main", "Rexx", "DoNotPrompt", "DONOTWAIT", "-g"}, "Main -g\n"},
      {{"STARTPRI", "-1", "Main", "-g"}, " Main -g\n"},
      {{"Main", "wait"}, "Main\n"},
      {{"WAIT", "WAIT", "1", "2", "Main"}, " 2 Main\n"},
      {{"CLIX", "Main"}, "CLIX Main\n"},
      {{"\"WAIT\"", "Main"}, "\"*\"WAIT*\"\" Main\n"},
  };
  for (const Case& c : cases) {
    // The dropping has to be asked for. Without this argument "WAIT 5 Main" keeps its three words,
    // as the test before this one shows.
    ProgramArgs args(c.items, StartOptionWords::MaybeInserted);
    EXPECT_EQ(BuildArgLine(kTemplate, args), c.line) << c.items.front();
    EXPECT_FALSE(args.IsPresent());
  }
}

TEST(BuildArgLine, ItemsStopAtTenThousandCharactersOfArgumentText) {
  // 50 items of 199 characters and their blanks make 9999 characters.
  ProgramArgs args(Items(60, std::string(199, 'v')));
  int count = 0;
  // ProgramArgs keeps the limit itself, before a line is built. The 51st item would bring the text
  // to 9999 + 1 + 199 = 10199, so the walk ends after 50.
  for (; args.IsPresent(); args.Next()) ++count;
  EXPECT_EQ(count, 50);
  // 49 items of 199 characters, one of 200 and the blanks make exactly 10000.
  Items items(49, std::string(199, 'v'));
  // This item is at the limit of 200 for one argument and brings the text to the limit of 10000:
  // 49 * 199 + 200 + 49 blanks. Both limits are still allowed.
  items.push_back(std::string(200, 'v'));
  // One more character and its blank would make 10002, so this item must be missing from the line.
  items.push_back("w");
  ProgramArgs exact(items);
  const std::string line = BuildArgLine("ALL/M", exact);
  // The added 1 is the line feed at the end, which the limit does not count.
  EXPECT_EQ(line.size(), 10000u + 1);
  EXPECT_EQ(line.substr(line.size() - 3), "vv\n");
}

TEST(ProgramArgs, ArgvItemsAfterTheProgramNameAreTheItems) {
  const char* argv[] = {"quarvel", "Main", "-g", nullptr};
  // The count of 3 includes the program name, which is skipped.
  ProgramArgs args(3, argv);
  ASSERT_TRUE(args.IsPresent());
  EXPECT_EQ(args.Current(), "Main");
  args.Next();
  EXPECT_EQ(args.Current(), "-g");
  args.Next();
  EXPECT_FALSE(args.IsPresent());
  // Past the end Current gives an empty text and Next does nothing, so a caller may read one step
  // too far. An empty argument looks the same, so IsPresent has to decide.
  EXPECT_EQ(args.Current(), "");
  args.Next();
  EXPECT_FALSE(args.IsPresent());
}

TEST(ProcessCLI, EveryArgvItemReachesTheParserAsOneValue) {
  // These values hold the characters that mean something on a line: blank, '=', '*', quote, line
  // feed and tab, besides the empty text. Each must come back byte for byte, so what quoting adds
  // must be undone exactly by the parser.
  const Items values = {"My Prog", "a=b",  "-g",    "x*y",    "say \"hi\"", "",     "*",
                        "\"",      "a\nb", "t\tab", "**\"*N", "\x1b",       "WAIT?"};
  for (const std::string& value : values) {
    ProgramArgs args({value});
    auto params = AllocParamsArray("FILE/A");
    ASSERT_TRUE(params);
    ASSERT_TRUE(ProcessCLI("FILE/A", args, *params)) << value;
    EXPECT_EQ((*params)[0].str, value);
  }
}

TEST(ProcessCLI, ProgramTemplateEdgeCases) {
  struct Case {
    Items items;
    bool ok;
  };
  // "-INCLDBG=yes" fails like "-g=1", as both name the same switch. "-indir=a" followed by "-indir
  // b" is a second value although the two are written differently.
  const std::vector<Case> cases = {
      {{"Main", "-g"}, true},
      {{"Main", "-incldbg"}, true},
      {{"-stack", "40000", "Main"}, true},
      {{"-stack", "x", "Main"}, false},
      {{"Main", "-indir"}, false},
      {{"-help"}, false},
      {{"WAIT", "5", "Main"}, false},  // three values: WAIT and 5 are the user's words
      {{"-indir", "My Dir", "Main"}, true},
      {{"Main", "-indir="}, false},
      {{"Main", "-g=1"}, false},
      {{"Main", "-INCLDBG=yes"}, false},
      {{"Main", "-stack=x"}, false},
      {{"Main", "-indir=a", "-indir", "b"}, false},
  };
  for (const Case& c : cases) {
    ProgramArgs args(c.items);
    ParamsArray params = ProgramParams();
    EXPECT_EQ(!test::Failed(ProcessCLI(kTemplate, args, params)), c.ok) << c.items.front();
  }
}

// What the parser makes of a line, as text, for comparing two lines.
std::string ParsedCommandLine(const Items& items) {
  ProgramArgs args(items);
  ParamsArray params = ProgramParams();
  // A set of entries starts with '+' or '-', so this word cannot be mistaken for one.
  if (test::Failed(ProcessCLI(kTemplate, args, params))) return "rejected";
  std::string parsed;
  for (const ParamEntry& e : params) {
    parsed += e.given ? "+" : "-";
    parsed += std::to_string(e.num) + (e.flag ? "T" : "F") + e.str.value_or("<none>") + "|";
  }
  return parsed;
}

TEST(ProcessCLI, KeywordAndValueInOneWordEqualTheTwoWordForm) {
  struct Case {
    Items oneWord;
    Items twoWords;
  };
  // The value starts after the first '=', so "-indir=-indir=x" gives "-indir=x", and a value that
  // looks like a switch or holds quoting characters is taken as it is.
  const std::vector<Case> cases = {
      {{"-infil=Main"}, {"-infil", "Main"}},
      {{"-INFIL=Main"}, {"-INFIL", "Main"}},
      {{"Main", "-indir=inc/"}, {"Main", "-indir", "inc/"}},
      {{"-indir=a b", "Main"}, {"-indir", "a b", "Main"}},
      {{"-indir=x=y", "Main"}, {"-indir", "x=y", "Main"}},
      {{"-indir=*\"", "Main"}, {"-indir", "*\"", "Main"}},
      {{"-indir=-g", "Main"}, {"-indir", "-g", "Main"}},
      {{"-stack=4096", "Main"}, {"-stack", "4096", "Main"}},
      {{"Main", "-listmap=Main.map"}, {"Main", "-listmap", "Main.map"}},
      {{"Main", "-libname=libm.a"}, {"Main", "-libname", "libm.a"}},
      {{"Main", "-Outdir=out"}, {"Main", "-outdir", "out"}},
      {{"Main", "-indir=-indir=x"}, {"Main", "-indir", "-indir=x"}},
  };
  for (const Case& c : cases) {
    const std::string oneWord = ParsedCommandLine(c.oneWord);
    // Without this check two refused lines would compare as equal and the test would pass.
    EXPECT_NE(oneWord, "rejected") << c.oneWord.front();
    EXPECT_EQ(oneWord, ParsedCommandLine(c.twoWords)) << c.oneWord.front();
  }
}

}  // namespace
}  // namespace quarvel
