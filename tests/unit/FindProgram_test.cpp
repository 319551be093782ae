/*
 * Runs FindProgram over small object files written by ObjFixture and checks the modules, imports
 * and problems it returns and what it tells its observer on the way. The search starts at its
 * roots, SystemRTS before the program, and follows imports depth first. A module joins
 * found.modules once its imports are done, so a walk that ends early leaves out those still being
 * entered. Describe, Catalogued and Imports turn the results into lines of text for the tests to
 * compare.
 */
#include "objinfo/FindProgram.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "objinfo/ImportMeetings.h"
#include "support/Overloaded.h"

namespace quarvel {
namespace {

using Missing = ProgramSearch::Missing;

// The search looks for SystemRTS as a root of its own, whether or not a module imports it, so a
// fixture without this file has a missing module.
const ModuleDescription kRTS = {.name = "SystemRTS", .key = "058B4E504E50", .init = true};

// A problem as one line, with the fixture's directory left out of paths.
std::string Describe(const Problem& problem, const std::string& dir) {
  // The expected lines cannot know the fixture's directory, so it is cut off and leaves fixed text
  // such as Gone.o. A path outside it is kept whole.
  const auto local = [&dir](std::string path) {
    return path.starts_with(dir) ? path.substr(dir.size()) : path;
  };
  // There is one lambda for each kind of problem and no catch-all, so a new kind in Problem does
  // not compile until it has a line here.
  return std::visit(
      Overloaded{
          [&](const MissingObject& p) {
            return "missing " + p.module + " (" + local(p.fileName) + ") from " + p.importer;
          },
          [&](const MalformedObject& p) {
            return "malformed " + p.module + " (" + local(p.fileName) + "): " + Wording(p).headline;
          },
          [&](const NoKeyInfo& p) { return "no key " + p.module + " (" + local(p.fileName) + ")"; },
          [](const OutOfMemory& p) { return "no memory for " + p.module; },
          [](const MismatchedImport& p) {
            return "mismatch " + p.module + " " + KeyToHexStr(p.key) + " from " + p.importer +
                   " expecting " + KeyToHexStr(p.expected);
          },
          [](const ImportCycle& p) { return "cycle " + p.importer + " " + p.module; },
      },
      problem);
}

// What the walk tells its observer, in order.
class Recorder : public ProgramObserver {
 public:
  explicit Recorder(std::string dir) : dir_(std::move(dir)) {}
  // The name is the module's own, which may differ from the one asked for: a file B.o that holds
  // module A is recorded as entered A.
  void Entered(const FoundProgram& found, const FoundModule& module) override {
    events.push_back("entered " + std::string(found.Name(module)));
  }
  void Met(const FoundProgram&, const Problem& problem, std::span<const FoundModule>) override {
    events.push_back(Describe(problem, dir_));
  }
  std::vector<std::string> events;

 private:
  std::string dir_;
};

// The modules as "NAME <- CLIENT..." lines, in order, each with its
// importers in the order the walk met them.
std::vector<std::string> Catalogued(const FoundProgram& found) {
  std::vector<std::string> lines;
  for (const FoundModule& module : found.modules) lines.emplace_back(found.Name(module));
  std::vector<bool> any(found.modules.size(), false);
  // ForEachMeeting leaves out imports that have no module and those that close a cycle. The
  // dereference of ModuleOf relies on the first; the second is why X, imported by P and by Y
  // beneath it, reads X <- P.
  ForEachMeeting(ProgramView(found), [&](const FoundModule& importer, const FoundImport& import) {
    const std::size_t at = found.IndexOf(*found.ModuleOf(import));
    lines[at] += (any[at] ? " " : " <- ") + std::string(found.Name(importer));
    any[at] = true;
  });
  return lines;
}

// The search for program P in dir, as quarvel makes it.
ProgramSearch SearchIn(const std::string& dir, Missing missing = Missing::Stop) {
  return ProgramSearch{.program = "P", .directories = {dir}, .missing = missing};
}

struct ProgramCase {
  std::string what;
  // An import that names no module of this list has no object file, as with Gone.
  std::vector<ModuleDescription> modules;
  Missing missing;
  std::vector<std::string> catalogue;  // as Catalogued gives it
  std::vector<std::string> events;     // as Recorder gives them
  bool stopped;
};

// An import is written as the module's name, a dollar sign and the key expected of it. This key
// must be that of kRTS, or the cases would report mismatches of SystemRTS.
constexpr const char* kRtsImport = "SystemRTS$058B4E504E50";

// In the first program P enters A and A enters B. B is done first, then A, then P, so the
// catalogue reads B, A, P where the events read P, A, B. P's own import of B enters nothing and
// only adds P to B's importers. In the second, Y imports X while X is still being entered, which
// is a cycle; Y is done before X and so precedes it. In the third, the key is compared at each
// meeting, hence two mismatches for B, the first reported before B is entered.
const std::vector<ProgramCase> kPrograms = {
    {"the catalogue is the post-order of the walk, the listing its pre-order",
     {kRTS,
      {.name = "B", .key = "0000000000B0", .imports = {kRtsImport}},
      {.name = "A", .key = "0000000000A0", .imports = {"B$0000000000B0", kRtsImport}},
      {.name = "P",
       .key = "0000000000F0",
       .imports = {"A$0000000000A0", "B$0000000000B0", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS <- B A P", "B <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A", "entered B"},
     false},
    {"a cycle is met once, is not a client, and its first module comes last",
     {kRTS,
      {.name = "X", .key = "0000000000E1", .imports = {"Y$0000000000E2", kRtsImport}},
      {.name = "Y", .key = "0000000000E2", .imports = {"X$0000000000E1", kRtsImport}},
      {.name = "P", .key = "0000000000E0", .imports = {"X$0000000000E1", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS <- Y X P", "Y <- X", "X <- P", "P"},
     {"entered SystemRTS", "entered P", "entered X", "entered Y", "cycle Y X"},
     false},
    {"a mismatch at the first and at a later meeting; the importers stay clients",
     {kRTS,
      {.name = "B", .key = "0000000000B1", .imports = {kRtsImport}},
      {.name = "A", .key = "0000000000A0", .imports = {"B$0000000000B0", kRtsImport}},
      {.name = "P",
       .key = "0000000000F0",
       .imports = {"A$0000000000A0", "B$0000000000B0", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS <- B A P", "B <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A",
      "mismatch B 0000000000B1 from A expecting 0000000000B0", "entered B",
      "mismatch B 0000000000B1 from P expecting 0000000000B0"},
     false},
    {"a missing module stops the walk at once",
     {kRTS,
      {.name = "R", .key = "0000000000C1", .imports = {"Gone$0000000000D0", kRtsImport}},
      {.name = "P",
       .key = "0000000000C0",
       .imports = {"Gone$0000000000D0", "R$0000000000C1", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P"},
     true},
    {"going on past missing modules reports each importer",
     {kRTS,
      {.name = "R", .key = "0000000000C1", .imports = {"Gone$0000000000D0", kRtsImport}},
      {.name = "P",
       .key = "0000000000C0",
       .imports = {"Gone$0000000000D0", "R$0000000000C1", kRtsImport}}},
     Missing::GoOn,
     {"SystemRTS <- R P", "R <- P", "P"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P", "entered R",
      "missing Gone (Gone.o) from R"},
     false},
    {"a malformed file stops the walk, even going on past missing modules",
     {kRTS,
      {.name = "Bad", .key = "0000000000BD", .imports = {kRtsImport}, .mod2key = {"Bad$SaveRegs"}},
      {.name = "P",
       .key = "0000000000C0",
       .imports = {"Gone$0000000000D0", "Bad$0000000000BD", kRtsImport}}},
     Missing::GoOn,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P",
      "malformed Bad (Bad.o): BUG: TstKeySymbol fail in KeySection"},
     true},
    {"a file that holds another module is that module when its name is met again",
     {kRTS,
      {.name = "B",
       .key = "0000000000B0",
       .imports = {"B$0000000000B0", kRtsImport},
       .mod2key = {"A$0000000000B0"},
       .ownKey = false},
      {.name = "P", .key = "0000000000C0", .imports = {"B$0000000000B0", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A", "cycle A A"},
     false},
    {"a NullKey on either side never mismatches",
     {kRTS,
      {.name = "Rooted", .key = "701FDB7ADB7A", .imports = {kRtsImport}},
      {.name = "Unkeyed", .key = "000000000000", .imports = {kRtsImport}},
      {.name = "P",
       .key = "0000000000C0",
       .imports = {"Rooted$000000000000", "Unkeyed$701FDB7ADB7A", kRtsImport}}},
     Missing::Stop,
     {"SystemRTS <- Rooted Unkeyed P", "Rooted <- P", "Unkeyed <- P", "P"},
     {"entered SystemRTS", "entered P", "entered Rooted", "entered Unkeyed"},
     false},
    {"an object file without key information stops the walk",
     {kRTS,
      {.name = "NoKey", .key = "0000000000BE", .imports = {kRtsImport}, .ownKey = false},
      {.name = "P", .key = "0000000000C0", .imports = {"NoKey$0000000000BE", kRtsImport}}},
     Missing::GoOn,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "no key NoKey (NoKey.o)"},
     true},
};

TEST(FindProgram, ProgramsGiveTheirModulesAndTheirProblemsInTheOrderOfTheWalk) {
  for (const auto& c : kPrograms) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case keeps the object files of one program, which share names such as
    // P and B, out of the next search.
    test::ObjFixture fx;
    for (const ModuleDescription& m : c.modules) fx.Module(m);
    Recorder recorder(fx.dir());
    ProgramSearch search = SearchIn(fx.dir(), c.missing);
    search.observer = &recorder;
    const FoundProgram found = FindProgram(search);
    EXPECT_EQ(Catalogued(found), c.catalogue);
    EXPECT_EQ(recorder.events, c.events);
    std::vector<std::string> problems;
    for (const auto& p : found.problems) problems.push_back(Describe(p, fx.dir()));
    std::vector<std::string> met;
    // With the entries filtered out, what the observer heard must be the returned problems in the
    // same order, repeats included: the two mismatches of B stay two.
    for (const auto& e : recorder.events)
      if (!e.starts_with("entered ")) met.push_back(e);
    EXPECT_EQ(problems, met) << "every problem is returned as it was reported";
    EXPECT_EQ(found.stopped, c.stopped);
    EXPECT_FALSE(found.interrupted);
  }
}

// A module's imports as "NAME$KEY", in order.
std::vector<std::string> Imports(const FoundProgram& found, const FoundModule& module) {
  std::vector<std::string> imports;
  for (const FoundImport& import : found.ImportsOf(module))
    imports.push_back(std::string(found.Name(import)) + "$" + KeyToHexStr(import.expected));
  return imports;
}

TEST(FindProgram, EachModuleHasItsFileKeyBodiesImportsAndImporters) {
  test::ObjFixture fx;
  const std::string lib = fx.Subdir("lib");
  // SystemRTS goes in the second search directory, so that its index of 1 and its path show which
  // directory it was found in.
  fx.Module(kRTS, lib);
  fx.ModuleAs(
      "util",
      {.name = "Util", .key = "0000000000A1", .imports = {kRtsImport}, .init = true, .term = true});
  // A module asked for as util is found as util.o and named as its key says.
  fx.Module({.name = "Other", .key = "0000000000A3", .imports = {"util$0000000000A1"}});
  // Other comes first among the imports, so util is entered through Other before Main asks for
  // Util. Main's import must then meet that same module, as the single Util line with both
  // importers shows.
  const std::string program =
      fx.Module({.name = "Main",
                 .key = "0000000000A2",
                 .imports = {"Other$0000000000A3", "Util$0000000000A1", kRtsImport},
                 .init = true});
  const FoundProgram found = FindProgram({.program = "Main", .directories = {fx.dir(), lib}});
  ASSERT_TRUE(found.problems.empty());
  EXPECT_EQ(Catalogued(found),
            (std::vector<std::string>{"SystemRTS <- Util Main", "Util <- Other Main",
                                      "Other <- Main", "Main"}));
  // Find looks up the name and ModuleOf gives its module, or null when the name has no finished
  // module, so the dereference needs a name that is in the catalogue.
  const FoundModule& util = *found.ModuleOf(found.Find("Util"));
  EXPECT_EQ(found.ObjectPath(util), fx.dir() + "util.o");
  EXPECT_EQ(util.directory, 0u);
  // The spelling asked for is kept beside the module's own name. Main, asked for under its own
  // name, has kNoName here.
  EXPECT_EQ(found.Name(util.requested), "util");
  EXPECT_EQ(KeyToHexStr(util.key), "0000000000A1");
  EXPECT_TRUE(util.hasInit && util.hasTerm);
  const FoundModule& main = *found.ModuleOf(found.Find("Main"));
  EXPECT_EQ(found.ObjectPath(main), program);
  EXPECT_EQ(main.requested, kNoName);
  EXPECT_TRUE(main.hasInit && !main.hasTerm);
  EXPECT_EQ(Imports(found, main),
            (std::vector<std::string>{"Other$0000000000A3", "Util$0000000000A1",
                                      "SystemRTS$058B4E504E50"}))
      << "in the order of the object file";
  const FoundModule& other = *found.ModuleOf(found.Find("Other"));
  EXPECT_EQ(Imports(found, other), (std::vector<std::string>{"Util$0000000000A1"}))
      << "an import is renamed as the module spells itself";
  EXPECT_EQ(found.Name(*found.EnteredFrom(util)), "Other");
  const FoundModule& rts = *found.ModuleOf(found.Find("SystemRTS"));
  EXPECT_EQ(found.ObjectPath(rts), lib + "SystemRTS.o");
  EXPECT_EQ(rts.directory, 1u);
  EXPECT_EQ(found.EnteredFrom(rts), nullptr) << "a root";
}

// The entered stack as an observer sees it when it is told of a cycle.
class CycleChains : public ProgramObserver {
 public:
  void Entered(const FoundProgram&, const FoundModule&) override {}
  void Met(const FoundProgram& found, const Problem& problem,
           std::span<const FoundModule> entered) override {
    if (!std::holds_alternative<ImportCycle>(problem)) return;
    std::string chain;
    // The span runs from the root to the module now being entered. Reading it backwards puts the
    // importer that closes the cycle first, as in Z Y X P. SystemRTS is absent because it was
    // finished before P was entered.
    for (auto at = entered.rbegin(); at != entered.rend(); ++at)
      chain += (chain.empty() ? "" : " ") + std::string(found.Name(*at));
    chains.push_back(chain);
  }
  std::vector<std::string> chains;
};

TEST(FindProgram, ACycleIsItsClosingImportAndItsChainTheEnteredStackWhenMet) {
  // P -> X -> Y -> Z, and Z imports X and P again.
  test::ObjFixture fx;
  fx.Module(kRTS);
  fx.Module({.name = "X", .key = "0000000000E1", .imports = {"Y$0000000000E2", kRtsImport}});
  fx.Module({.name = "Y", .key = "0000000000E2", .imports = {"Z$0000000000E3", kRtsImport}});
  // X and P are both still being entered when Z imports them, so each import closes a cycle of its
  // own.
  fx.Module({.name = "Z",
             .key = "0000000000E3",
             .imports = {"X$0000000000E1", "P$0000000000E0", kRtsImport}});
  fx.Module({.name = "P", .key = "0000000000E0", .imports = {"X$0000000000E1", kRtsImport}});
  CycleChains observer;
  ProgramSearch search = SearchIn(fx.dir());
  search.observer = &observer;
  const FoundProgram found = FindProgram(search);
  std::vector<std::string> problems;
  for (const auto& p : found.problems) problems.push_back(Describe(p, fx.dir()));
  EXPECT_EQ(problems, (std::vector<std::string>{"cycle Z X", "cycle Z P"}));
  // Both chains are the whole stack, so the one for Z importing X goes on past X to P.
  EXPECT_EQ(observer.chains, (std::vector<std::string>{"Z Y X P", "Z Y X P"}));
  // The chain is kept once, as the importer each module was entered from.
  std::vector<std::string> order;
  std::vector<std::string> enteredFrom;
  for (const FoundModule& module : found.modules) {
    order.emplace_back(found.Name(module));
    enteredFrom.emplace_back(found.Name(module.enteredFrom));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"SystemRTS", "Z", "Y", "X", "P"}));
  EXPECT_EQ(enteredFrom, (std::vector<std::string>{"", "Y", "X", "P", ""}));
  std::vector<std::string> closing;
  // found.imports holds the imports of the modules together, yet only the two that Z makes are
  // marked; P's own import of X is not, as X was new then.
  for (const FoundImport& import : found.imports)
    if (import.closesCycle) closing.emplace_back(found.Name(import));
  EXPECT_EQ(closing, (std::vector<std::string>{"X", "P"}));
}

TEST(FindProgram, TheCLibraryIsARootBetweenTheRuntimeAndTheProgram) {
  test::ObjFixture fx;
  // The fixture is left empty and the search goes on past missing modules, so each root is tried
  // and reported in turn. A root has no importer, which is why the lines end after the word from.
  const FoundProgram found = FindProgram(
      {.program = "Prog", .directories = {fx.dir()}, .cLibrary = true, .missing = Missing::GoOn});
  std::vector<std::string> problems;
  for (const auto& p : found.problems) problems.push_back(Describe(p, fx.dir()));
  EXPECT_EQ(problems, (std::vector<std::string>{"missing SystemRTS (SystemRTS.o) from ",
                                                "missing CNewLib (CNewLib.o) from ",
                                                "missing Prog (Prog.o) from "}));
  EXPECT_TRUE(found.modules.empty());
}

TEST(FindProgram, TracesEachNewModuleAndStopsBeforeAFileWhenAskedTo) {
  test::ObjFixture fx;
  fx.Module(kRTS);
  fx.Module({.name = "A", .key = "0000000000A0", .imports = {kRtsImport}});
  fx.Module({.name = "P", .key = "0000000000F0", .imports = {"A$0000000000A0", kRtsImport}});
  std::vector<std::string> trace;
  int reads = 0;
  ProgramSearch search = SearchIn(fx.dir());
  search.traceExit = [&](std::string_view operation) { trace.emplace_back(operation); };
  // This run has no stop callback and adds one trace line for each of the three modules. The trace
  // is compared before the second run, as its callback stays set.
  EXPECT_EQ(FindProgram(search).modules.size(), 3u);
  EXPECT_EQ(trace, std::vector<std::string>(3, "NewModule ok"));
  // The callback is asked before each file is read. The count is 1 for SystemRTS and 2 for P, and
  // at 3, before A, it exceeds 2 and ends the walk.
  search.stop = [&] { return ++reads > 2; };  // after SystemRTS and P
  const FoundProgram stopped = FindProgram(search);
  EXPECT_TRUE(stopped.interrupted);
  EXPECT_FALSE(stopped.stopped);
  ASSERT_EQ(stopped.modules.size(), 1u) << "P was still being entered";
  EXPECT_EQ(stopped.Name(stopped.modules[0]), "SystemRTS");
  // P was read but its imports were not done, so its name has no module.
  EXPECT_EQ(stopped.ModuleOf(stopped.Find("P")), nullptr);
}

// A front end of its own: the modules in initialisation order with their
// object files, and the problems.
TEST(FindProgram, ATenLineClientListsTheProgram) {
  test::ObjFixture fx;
  fx.Module(kRTS);
  fx.Module({.name = "A", .key = "0000000000A0", .imports = {kRtsImport, "Gone$0000000000D0"}});
  // Main expects the key 0000000000A1 of A, whose file has 0000000000A0. Together with Gone, which
  // has no file, this makes the two problems, and neither keeps A or Main out of the listing.
  fx.Module({.name = "Main", .key = "0000000000F0", .imports = {"A$0000000000A1", kRtsImport}});

  // Under Missing::Stop, Gone would end the walk while A and Main were still being entered,
  // leaving only SystemRTS.
  const FoundProgram found = FindProgram(
      {.program = "Main", .directories = {fx.dir()}, .missing = ProgramSearch::Missing::GoOn});
  std::string text;
  for (const FoundModule& module : found.modules) {
    text += std::string(found.Name(module)) + " " + found.ObjectPath(module) + "\n";
    for (const FoundImport& import : found.ImportsOf(module))
      text += "  " + std::string(found.Name(import)) + (found.ModuleOf(import) ? "\n" : "?\n");
  }
  text += std::to_string(found.problems.size()) + " problems\n";

  const std::string d = fx.dir();
  EXPECT_EQ(text, "SystemRTS " + d + "SystemRTS.o\nA " + d + "A.o\n  SystemRTS\n  Gone?\nMain " +
                      d + "Main.o\n  A\n  SystemRTS\n2 problems\n");
}

}  // namespace
}  // namespace quarvel
