/*
 * Builds small programs of object files in a fixture directory, runs Discover over them and
 * compares the catalogue, the returned problems and the events told to an observer with
 * written-out expectations. These tests write the modules first, then point the Context's object
 * directories at them, then walk from the roots. Problems and lists become short lines of text, so
 * that order and clients compare as strings. One observer records what it is told, the other reads
 * the catalogue's entered stack at the moment a cycle is met.
 */
#include "objinfo/Discovery.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "model/ObjectDirectories.h"
#include "support/Overloaded.h"

namespace quarvel {
namespace {

using Missing = DiscoveryOptions::Missing;

const std::vector<std::string> kRTS = {"SystemRTS", "058B4E504E50", "--init"};

// A problem as one line, with the fixture's directory left out of paths.
std::string Describe(const Problem& problem, const std::string& dir) {
  // Strips the directory only when the path begins with it: with dir "/t/" the path "/t/Gone.o"
  // becomes "Gone.o", and a path elsewhere stays whole. The expectations then need not know where
  // the fixture lives.
  const auto local = [&dir](std::string path) {
    return path.starts_with(dir) ? path.substr(dir.size()) : path;
  };
  // There is a handler for each alternative and no catch-all, so a new kind of Problem does not
  // compile here until it gets its own line.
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
class Recorder : public DiscoveryObserver {
 public:
  // Takes the directory so that Met words a problem just as the test later words the returned
  // ones; the two lists can then be compared directly.
  explicit Recorder(std::string dir) : dir_(std::move(dir)) {}
  void Entered(const ModuleInfo& module) override { events.push_back("entered " + module.name); }
  void Met(const Problem& problem) override { events.push_back(Describe(problem, dir_)); }
  std::vector<std::string> events;

 private:
  std::string dir_;
};

// ModuleList as "NAME <- CLIENT..." lines, in order.
std::vector<std::string> Catalogued(const Catalogue& catalogue) {
  // A module without clients gets no arrow. SystemRTS with the clients B, A and P gives "SystemRTS
  // <- B A P", and a root that nothing imports gives just "P".
  std::vector<std::string> lines;
  for (const MLNode* node = catalogue.ModuleList.first; node != nullptr; node = node->next()) {
    std::string line = node->name;
    const MLList& clients = node->info->clientmodules;
    if (!clients.empty()) line += " <-";
    for (const MLNode* client = clients.first; client != nullptr; client = client->next()) {
      line += " " + client->name;
    }
    lines.push_back(line);
  }
  return lines;
}

// One program and what its walk must give. The modules are all written before the walk starts, so
// their order here does not matter; the roots and the order of the imports decide the order of
// discovery.
struct ProgramCase {
  std::string what;
  std::vector<std::vector<std::string>> modules;  // m2modgen's NAME KEY [options]
  Missing missing;
  std::vector<std::string> catalogue;  // as Catalogued gives it
  std::vector<std::string> events;     // as Recorder gives them
  bool stopped;
};

// Puts the option before each import, so {"B:0000000000B0"} becomes "--import", "B:0000000000B0".
// The order is kept, because the expected walk depends on it.
std::vector<std::string> Imports(std::initializer_list<const char*> imports) {
  std::vector<std::string> options;
  for (const char* import : imports) options.insert(options.end(), {"--import", import});
  return options;
}

// The arguments come out as name, key, the import pairs and then more. The name has to be first,
// as the table test takes args[0] for the file name.
std::vector<std::string> Module(std::string name, std::string key,
                                std::initializer_list<const char*> imports,
                                std::vector<std::string> more = {}) {
  std::vector<std::string> args{std::move(name), std::move(key)};
  const std::vector<std::string> options = Imports(imports);
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The key must be the one in kRTS, or the modules that import SystemRTS this way would be reported
// as mismatches.
constexpr const char* kRtsImport = "SystemRTS:058B4E504E50";

// In the first program P imports A and B, and A imports B. The walk enters P, A and B in that
// order, but a module joins the catalogue only when its own imports are done, which gives B, A, P.
// In the second, Y imports X while X is still being walked, so the import is reported as a cycle
// and Y is not listed as a client of X. Where the walk stops, only the modules finished before
// that are in the catalogue.
const std::vector<ProgramCase> kPrograms = {
    {"the catalogue is the post-order of the walk, the listing its pre-order",
     {kRTS, Module("B", "0000000000B0", {kRtsImport}),
      Module("A", "0000000000A0", {"B:0000000000B0", kRtsImport}),
      Module("P", "0000000000F0", {"A:0000000000A0", "B:0000000000B0", kRtsImport})},
     Missing::Stop,
     {"SystemRTS <- B A P", "B <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A", "entered B"},
     false},
    {"a cycle is met once, is not a client, and its first module comes last",
     {kRTS, Module("X", "0000000000E1", {"Y:0000000000E2", kRtsImport}),
      Module("Y", "0000000000E2", {"X:0000000000E1", kRtsImport}),
      Module("P", "0000000000E0", {"X:0000000000E1", kRtsImport})},
     Missing::Stop,
     {"SystemRTS <- Y X P", "Y <- X", "X <- P", "P"},
     {"entered SystemRTS", "entered P", "entered X", "entered Y", "cycle Y X"},
     false},
    {"a mismatch at the first and at a later meeting; the importers stay clients",
     {kRTS, Module("B", "0000000000B1", {kRtsImport}),
      Module("A", "0000000000A0", {"B:0000000000B0", kRtsImport}),
      Module("P", "0000000000F0", {"A:0000000000A0", "B:0000000000B0", kRtsImport})},
     Missing::Stop,
     {"SystemRTS <- B A P", "B <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A",
      "mismatch B 0000000000B1 from A expecting 0000000000B0", "entered B",
      "mismatch B 0000000000B1 from P expecting 0000000000B0"},
     false},
    {"a missing module stops the walk at once",
     {kRTS, Module("R", "0000000000C1", {"Gone:0000000000D0", kRtsImport}),
      Module("P", "0000000000C0", {"Gone:0000000000D0", "R:0000000000C1", kRtsImport})},
     Missing::Stop,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P"},
     true},
    {"going on past missing modules reports each importer",
     {kRTS, Module("R", "0000000000C1", {"Gone:0000000000D0", kRtsImport}),
      Module("P", "0000000000C0", {"Gone:0000000000D0", "R:0000000000C1", kRtsImport})},
     Missing::GoOn,
     {"SystemRTS <- R P", "R <- P", "P"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P", "entered R",
      "missing Gone (Gone.o) from R"},
     false},
    {"a malformed file stops the walk, even going on past missing modules",
     {kRTS, Module("Bad", "0000000000BD", {kRtsImport}, {"--mod2key", "Bad$SaveRegs"}),
      Module("P", "0000000000C0", {"Gone:0000000000D0", "Bad:0000000000BD", kRtsImport})},
     Missing::GoOn,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "missing Gone (Gone.o) from P",
      "malformed Bad (Bad.o): BUG: TstKeySymbol fail in KeySection"},
     true},
    {"a file that holds another module is that module when its name is met again",
     {kRTS,
      Module("B", "0000000000B0", {"B:0000000000B0", kRtsImport},
             {"--no-own-key", "--mod2key", "A$0000000000B0"}),
      Module("P", "0000000000C0", {"B:0000000000B0", kRtsImport})},
     Missing::Stop,
     {"SystemRTS <- A P", "A <- P", "P"},
     {"entered SystemRTS", "entered P", "entered A", "cycle A A"},
     false},
    {"an object file without key information stops the walk",
     {kRTS, Module("NoKey", "0000000000BE", {kRtsImport}, {"--no-own-key"}),
      Module("P", "0000000000C0", {"NoKey:0000000000BE", kRtsImport})},
     Missing::GoOn,
     {"SystemRTS"},
     {"entered SystemRTS", "entered P", "no key NoKey (NoKey.o)"},
     true},
};

TEST(Discover, ProgramsGiveTheirCatalogueAndTheirProblemsInTheOrderOfTheWalk) {
  for (const auto& c : kPrograms) {
    SCOPED_TRACE(c.what);
    // A new fixture for each program keeps the files of one case out of the next, where names such
    // as P and B come back with other keys.
    test::ObjFixture fx;
    for (const auto& args : c.modules) fx.Module(args[0], args);
    std::ostringstream out;
    // Both streams of the Context share one buffer, so the check for silence below covers what is
    // written to either.
    Context ctx(out, out);
    test::SetObjDirs(ctx, {fx.dir()});
    Recorder recorder(fx.dir());
    const Discovery found = Discover(ctx, {"SystemRTS", "P"}, {c.missing}, &recorder);
    EXPECT_EQ(Catalogued(ctx.catalogue), c.catalogue);
    EXPECT_EQ(recorder.events, c.events);
    std::vector<std::string> problems;
    for (const auto& p : found.problems) problems.push_back(Describe(p, fx.dir()));
    // Leaving out the entered events gives the problems as the observer met them, to be held
    // against those that Discover returns.
    std::vector<std::string> met;
    for (const auto& e : recorder.events)
      if (!e.starts_with("entered ")) met.push_back(e);
    EXPECT_EQ(problems, met) << "every problem is returned as it was reported";
    EXPECT_EQ(found.stopped, c.stopped);
    // A walk that reaches its end has taken each entered module off the stack again. One that
    // stops leaves modules on it, such as P when its import Gone is missing.
    EXPECT_EQ(ctx.catalogue.EnteredList.empty(), !c.stopped);
    EXPECT_EQ(out.str(), "") << "discovery prints nothing";
    EXPECT_EQ(ctx.diag.ErrStatus, 0u) << "nor does it record errors";
  }
}

// A module's imports as "NAME$KEY", in order.
std::vector<std::string> Imports(const ModuleInfo& module) {
  std::vector<std::string> imports;
  for (const MLNode* node = module.imports.first; node != nullptr; node = node->next()) {
    imports.push_back(node->name + "$" + KeyToHexStr(node->key));
  }
  return imports;
}

// The roots are walked as SystemRTS, Other, Main. Util is first reached through Other, under the
// name util, and so stands before Other in the catalogue; Main then finds it already there and
// becomes its second client.
TEST(Discover, TheCatalogueHoldsEachModulesFileKeyBodiesImportsAndClients) {
  test::ObjFixture fx;
  // SystemRTS goes into a second directory so that the directory indexes below have something to
  // tell apart.
  const std::string lib = fx.Subdir("lib");
  fx.Module("SystemRTS", kRTS, lib);
  fx.Module("util", Module("Util", "0000000000A1", {kRtsImport}, {"--init", "--term"}));
  const std::string program = fx.Module(
      "Main", Module("Main", "0000000000A2", {"Util:0000000000A1", kRtsImport}, {"--init"}));
  std::ostringstream out;
  Context ctx(out, out);
  test::SetObjDirs(ctx, {fx.dir(), lib});
  std::vector<std::string> roots = ProgramRoots(ctx.settings, "Main");
  ASSERT_EQ(roots, (std::vector<std::string>{"SystemRTS", "Main"}));
  // A module asked for as util is found as util.o and named as its key says.
  fx.Module("Other", Module("Other", "0000000000A3", {"util:0000000000A1"}));
  roots.insert(roots.begin() + 1, "Other");
  const Discovery found = Discover(ctx, roots);
  ASSERT_TRUE(found.problems.empty());
  EXPECT_EQ(
      Catalogued(ctx.catalogue),
      (std::vector<std::string>{"SystemRTS <- Util Main", "Util <- Other Main", "Other", "Main"}));
  ModuleInfo* util = nullptr;
  ASSERT_TRUE(FindModule(ctx.catalogue.ModuleList, "Util", util));
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *util), fx.dir() + "util.o");
  // The index is the place in the list given to SetObjDirs, counted from 0: fx.dir() is 0 and lib
  // is 1.
  EXPECT_EQ(util->dirIndex, 0);
  EXPECT_EQ(KeyToHexStr(util->key), "0000000000A1");
  EXPECT_TRUE(util->hasInit && util->hasTerm);
  ModuleInfo* main = nullptr;
  ASSERT_TRUE(FindModule(ctx.catalogue.ModuleList, "Main", main));
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *main), program);
  EXPECT_EQ(Imports(*main),
            (std::vector<std::string>{"Util$0000000000A1", "SystemRTS$058B4E504E50"}))
      << "in the order of the object file";
  ModuleInfo* other = nullptr;
  ASSERT_TRUE(FindModule(ctx.catalogue.ModuleList, "Other", other));
  EXPECT_EQ(Imports(*other), (std::vector<std::string>{"Util$0000000000A1"}))
      << "an import is renamed as the module spells itself";
  ModuleInfo* rts = nullptr;
  ASSERT_TRUE(FindModule(ctx.catalogue.ModuleList, "SystemRTS", rts));
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *rts), lib + "SystemRTS.o");
  EXPECT_EQ(rts->dirIndex, 1);
  // Util has both --init and --term, SystemRTS and Main have only --init, and Other has neither:
  // hence 1 here and 2 below.
  EXPECT_EQ(ctx.catalogue.NumInitAndTerm, 1u);
  EXPECT_EQ(ctx.catalogue.NumInitOnly, 2u);
}

// The entered stack as an observer sees it when it is told of a cycle.
class CycleChains : public DiscoveryObserver {
 public:
  // Keeps a reference and no copy, since the stack must be read while the walk is under way. The
  // catalogue has to outlive the observer.
  explicit CycleChains(const Catalogue& catalogue) : catalogue_(catalogue) {}
  void Entered(const ModuleInfo&) override {}
  void Met(const Problem& problem) override {
    if (!std::holds_alternative<ImportCycle>(problem)) return;
    // The first node is the module entered last, so the chain reads from the importer that closes
    // the cycle back to the root.
    std::string chain;
    for (const MLNode* node = catalogue_.EnteredList.first; node != nullptr; node = node->next())
      chain += (chain.empty() ? "" : " ") + node->name;
    chains.push_back(chain);
  }
  std::vector<std::string> chains;

 private:
  const Catalogue& catalogue_;
};

TEST(Discover, ACycleIsItsClosingImportAndItsChainTheEnteredStackWhenMet) {
  // P -> X -> Y -> Z, and Z imports X and P again.
  test::ObjFixture fx;
  fx.Module("SystemRTS", kRTS);
  fx.Module("X", Module("X", "0000000000E1", {"Y:0000000000E2", kRtsImport}));
  fx.Module("Y", Module("Y", "0000000000E2", {"Z:0000000000E3", kRtsImport}));
  fx.Module("Z", Module("Z", "0000000000E3", {"X:0000000000E1", "P:0000000000E0", kRtsImport}));
  fx.Module("P", Module("P", "0000000000E0", {"X:0000000000E1", kRtsImport}));
  std::ostringstream out;
  Context ctx(out, out);
  test::SetObjDirs(ctx, {fx.dir()});
  CycleChains observer(ctx.catalogue);
  const Discovery found = Discover(ctx, {"SystemRTS", "P"}, {}, &observer);
  std::vector<std::string> problems;
  for (const auto& p : found.problems) problems.push_back(Describe(p, fx.dir()));
  EXPECT_EQ(problems, (std::vector<std::string>{"cycle Z X", "cycle Z P"}));
  // The chains are equal because an import that closes a cycle is not entered: the stack is still
  // Z, Y, X, P at the second one. The cycle is the part up to the imported module, so Z Y X for X
  // and the whole chain for P.
  EXPECT_EQ(observer.chains, (std::vector<std::string>{"Z Y X P", "Z Y X P"}));
  // The chain is kept once, as the importer each module was entered from.
  std::vector<std::string> order;
  for (const MLNode* node = ctx.catalogue.ModuleList.first; node != nullptr; node = node->next())
    order.push_back(node->name);
  EXPECT_EQ(order, (std::vector<std::string>{"SystemRTS", "Z", "Y", "X", "P"}));
  std::vector<std::string> enteredFrom;
  for (const ModuleInfo* importer : found.enteredFrom) enteredFrom.emplace_back(NameOf(importer));
  // The entries run parallel to ModuleList, with an empty name for a root. Going from Z to Y, then
  // X, then P gives the chain above again.
  EXPECT_EQ(enteredFrom, (std::vector<std::string>{"", "Y", "X", "P", ""}));
}

TEST(ProgramRoots, TheCLibraryIsARootBetweenTheRuntimeAndTheProgram) {
  // No object file is written here: the roots follow from the settings and the program's name.
  Settings settings;
  settings.UseLibc = true;
  EXPECT_EQ(ProgramRoots(settings, "Prog"),
            (std::vector<std::string>{"SystemRTS", "CNewLib", "Prog"}));
}

}  // namespace
}  // namespace quarvel
