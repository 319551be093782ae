/*
 * Checks how the words of a command line become a request. ParseQueryArgs takes the words from the
 * command on, without the name of the executable, and answers a variant of options, help or
 * version, or else an error. Tests of good lines go through Parsed, which reports a refusal as a
 * failure; the test of bad lines calls the parser itself, because it needs the error's message.
 * Which options are allowed, and how many plain words, depends on the command.
 */
#include "query/QueryArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel::query {
namespace {

using Words = std::vector<std::string>;

// What words ask for; a line refused is a failure of the test.
ParsedArgs Parsed(const Words& words) {
  // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand in a
  // function that answers one. After a failure the caller goes on with default options, and its
  // own checks may fail as well.
  Expected<ParsedArgs> parsed = ParseQueryArgs(words);
  if (parsed) return std::move(*parsed);
  ADD_FAILURE() << parsed.error().message;
  return QueryOptions{};
}

TEST(QueryArgs, OptionsStandBeforeOrAfterTheProgram) {
  // A value may be the next word or follow an equals sign, for options with one dash as with two:
  // -indir inc and -o=g.dot are both read. The result is kept in a named variable because get_if
  // points into it.
  const auto parsed = Parsed(
      {"graph", "-indir", "inc", "--around=Util", "Main.mod", "--depth", "2", "-o=g.dot", "--svg"});
  const auto* options = std::get_if<QueryOptions>(&parsed);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->command, Command::Graph);
  EXPECT_EQ(options->program, "Main.mod");
  EXPECT_EQ(options->inDir, "inc");
  EXPECT_EQ(options->outFile, "g.dot");
  EXPECT_EQ(options->around, "Util");
  EXPECT_EQ(options->depth, 2);
  EXPECT_TRUE(options->svg);

  const auto rebuild = Parsed({"rebuild", "--why", "Main", "--all"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(rebuild));
  EXPECT_TRUE(std::get<QueryOptions>(rebuild).all);
  EXPECT_TRUE(std::get<QueryOptions>(rebuild).why);

  // The command why takes two plain words, the program and then the module, and options may stand
  // between them. It shares --all with rebuild.
  const auto why = Parsed({"why", "--all", "dir/Main.mod", "-indir=inc", "Util"});
  const auto* chains = std::get_if<QueryOptions>(&why);
  ASSERT_TRUE(chains);
  EXPECT_EQ(chains->command, Command::Why);
  EXPECT_EQ(chains->program, "dir/Main.mod");
  EXPECT_EQ(chains->module, "Util");
  EXPECT_EQ(chains->inDir, "inc");
  EXPECT_TRUE(chains->all);
}

TEST(QueryArgs, DiffBudgetAndFiles) {
  // The first plain word of diff goes to program and the second to newer, whatever options stand
  // around them.
  const auto diff = Parsed({"diff", "--json", "old.json", "-indir=lib", "Main", "--sort=name"});
  const auto* options = std::get_if<QueryOptions>(&diff);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->command, Command::Diff);
  EXPECT_EQ(options->program, "old.json");
  EXPECT_EQ(options->newer, "Main");
  EXPECT_EQ(options->inDir, "lib");
  EXPECT_EQ(options->order, DiffOrder::Name);
  EXPECT_TRUE(options->json);
  const auto byDelta = Parsed({"diff", "a", "b", "--sort", "delta"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(byDelta));
  EXPECT_EQ(std::get<QueryOptions>(byDelta).order, DiffOrder::Delta);

  // The word after --budget is its value, so Main is left as the program.
  const auto size = Parsed({"size", "--budget", "budgets", "Main"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(size));
  EXPECT_EQ(std::get<QueryOptions>(size).budget, "budgets");
  const auto report = Parsed({"report", "Main", "--compare=old.json", "-o", "p.html"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(report));
  EXPECT_EQ(std::get<QueryOptions>(report).compare, "old.json");
  const auto rebuild = Parsed({"rebuild", "Main", "--files"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(rebuild));
  EXPECT_TRUE(std::get<QueryOptions>(rebuild).files);
}

TEST(QueryArgs, HelpAndVersionAnywhereTheFirstOfThem) {
  struct Case {
    Words words;
    bool help;
  };
  // Help and version are answered even when the rest of the line would be refused, as with an
  // unknown command or a missing program. When both are asked for, the earlier one wins: -V before
  // --help gives the version.
  const std::vector<Case> cases = {
      {{"--help"}, true},
      {{"order", "Main", "-h"}, true},
      {{"bogus", "--help"}, true},
      {{"--version"}, false},
      {{"graph", "Main", "-V", "--help"}, false},
      {{"bogus", "--version"}, false},
      {{"--help", "--version"}, true},
  };
  for (const Case& c : cases) {
    const auto parsed = Parsed(c.words);
    EXPECT_EQ(std::holds_alternative<HelpRequest>(parsed), c.help) << c.words.back();
    EXPECT_EQ(std::holds_alternative<VersionRequest>(parsed), !c.help) << c.words.back();
  }
}

TEST(QueryArgs, ABadLineNamesTheWrongWord) {
  struct Case {
    Words words;
    std::string word;
  };
  // The word named is the one at fault. A bad value is named without its option, so --depth=-1
  // gives -1, while a flag that takes no value is named whole, as --svg=yes. A missing value names
  // the option, and a missing program or module names the command. An option given twice is named
  // where it is repeated, even if the value is the same.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"link", "Main"}, "link"},
      {{"order"}, "order"},
      {{"order", "Main", "Other"}, "Other"},
      {{"order", "Main", "--svg"}, "--svg"},  // a graph option
      {{"graph", "Main", "--all"}, "--all"},  // a rebuild option
      {{"graph", "Main", "--depth", "x"}, "x"},
      {{"graph", "Main", "--depth=-1"}, "-1"},
      {{"graph", "Main", "--depth", "2"}, "--depth"},  // without --around
      {{"graph", "--depth=0", "Main", "--svg"}, "--depth=0"},
      {{"graph", "Main", "--svg=yes"}, "--svg=yes"},
      {{"report", "Main", "--around", "A"}, "--around"},  // a graph option
      {{"json", "Main", "-indir"}, "-indir"},
      {{"json", "Main", "-o="}, "-o="},
      {{"json", "Main", "-x"}, "-x"},
      {{"why", "Main"}, "why"},  // no module
      {{"why", "Main", "A", "B"}, "B"},
      {{"why", "Main", "A", "--why"}, "--why"},  // a rebuild option
      {{"order", "-indir", "a", "Main", "-indir=b"}, "-indir=b"},
      {{"json", "-o", "a", "Main", "-o", "a"}, "-o"},
      {{"diff", "old.json"}, "diff"},  // no NEW
      {{"diff", "old.json", "Main", "Other"}, "Other"},
      {{"diff", "a", "b", "--sort", "size"}, "size"},
      {{"diff", "a", "b", "--budget", "f"}, "--budget"},  // a size option
      {{"size", "Main", "--json"}, "--json"},             // a diff option
      {{"size", "Main", "--budget"}, "--budget"},
      {{"order", "Main", "--files"}, "--files"},  // a rebuild option
      {{"rebuild", "Main", "--files=1"}, "--files=1"},
      {{"report", "Main", "--compare"}, "--compare"},
      {{"report", "--compare", "a.json", "Main", "--compare=b.json"}, "--compare=b.json"},
      {{"diff", "a", "b", "--compare", "c.json"}, "--compare"},  // a report option
  };
  for (const Case& c : cases) {
    const Expected<ParsedArgs> parsed = ParseQueryArgs(c.words);
    ASSERT_FALSE(parsed) << (c.words.empty() ? "(none)" : c.words.back());
    const std::string& message = parsed.error().message;
    // An empty command line has no word to name, so nothing is required at the start of its
    // message.
    const std::string named = c.word.empty() ? "" : "'" + c.word + "': ";
    EXPECT_TRUE(message.starts_with(named)) << message;
    // The message must go on after the named word and say what is wrong.
    EXPECT_GT(message.size(), named.size()) << message;
    // The first quote has to open the message; for the empty line there must be no quote at all.
    // The second part matters because starts_with is true of an empty string whatever the message
    // says.
    EXPECT_EQ(message.find('\''), c.word.empty() ? std::string::npos : 0) << message;
  }
}

}  // namespace
}  // namespace quarvel::query
