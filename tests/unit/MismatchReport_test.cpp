/*
 * Prints the key mismatch report for small programs built in memory and compares it whole, blanks
 * included. A case lists each module with its importers, while a FoundProgram keeps imports with
 * the module that makes them, so ProgramOf turns the relation round before PrintKeyMismatches
 * reads it through a ProgramView.
 */
#include "driver/MismatchReport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

constexpr ModKey kOwn{{0x1111, 0x2222, 0x2222}};
constexpr ModKey kOther{{0x3333, 0x4444, 0x4444}};

// One module of the list with its importers, each with the key it expects.
struct Importer {
  std::string name;
  // The importer matches when this equals the module's own key or when either of the two is
  // NullKey.
  ModKey expected;
};
struct Module {
  std::string name;
  ModKey key;
  std::vector<Importer> importers;
};

struct ReportCase {
  std::string what;
  bool verbose;
  std::vector<Module> modules;
  std::string report;  // after the header
};

std::vector<Importer> All(std::initializer_list<const char*> names, ModKey expected) {
  std::vector<Importer> importers;
  for (const char* name : names) importers.push_back({name, expected});
  return importers;
}

// The first list is taken by value, so the caller's list stays as it was; its names come before
// those of b.
std::vector<Importer> Join(std::vector<Importer> a, const std::vector<Importer>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Both labels with their padding are 23 characters wide, so a continued name stands under the
// first one. This must be defined before kCases, whose initialisation uses it.
const std::string kContinuation(23, ' ');

// NullKey on either side counts as a match, so Fine and NullOwn do not appear. Each reported
// module ends with an empty line, and one more closes the report.
const std::vector<ReportCase> kCases = {
    {"six matching importers wrap after five",
     false,
     {{"Queues", kOwn, Join(All({"A", "B", "C", "D", "E", "F"}, kOwn), All({"G"}, kOther))}},
     "Queues\n"
     "   matching clients:    A B C D E\n" +
         kContinuation + " F\n" + "   mismatching clients: G\n\n\n"},
    {"verbose shows the own key and the mismatching importers' keys only",
     true,
     {{"Queues", kOwn, Join(All({"A"}, kOwn), All({"G"}, kOther))}},
     "Queues 111122222222\n"
     "   matching clients:    A\n"
     "   mismatching clients: G 333344444444\n\n\n"},
    {"exactly five mismatching give no continuation; all mismatching keep the label",
     false,
     {{"M", kOwn, All({"A", "B", "C", "D", "E"}, kOther)}},
     "M\n"
     "   matching clients:   \n"
     "   mismatching clients: A B C D E\n\n\n"},
    {"only modules with a mismatch are reported, in list order",
     false,
     {{"Fine", kOwn, Join(All({"A"}, kOwn), All({"B"}, NullKey))},
      {"NullOwn", NullKey, All({"A"}, kOther)},
      {"Second", kOwn, All({"X"}, kOther)},
      {"Third", kOther, All({"Y"}, kOwn)},
      {"Program", kOwn, {}}},
     "Second\n   matching clients:   \n   mismatching clients: X\n\n"
     "Third\n   matching clients:   \n   mismatching clients: Y\n\n\n"},
    {"no mismatch gives the header and the final empty line", false, {{"A", kOwn, {}}}, "\n"},
};

// The program of a case: its modules, then each importer as a root of its
// own, in the order first named, importing the modules it is listed under
// with the keys it expects; the walk meets the importers of a module so.
FoundProgram ProgramOf(const std::vector<Module>& modules) {
  FoundProgram found;
  for (const auto& m : modules) {
    found.Append(FoundModule{.name = found.Intern(m.name),
                             .key = m.key,
                             .firstImport = static_cast<std::uint32_t>(found.imports.size())});
  }
  // Keeps the order in which importers are first named; the map alone would give them in
  // alphabetical order.
  std::vector<std::string> importers;
  std::map<std::string, std::vector<FoundImport>> importsOf;
  for (const auto& m : modules) {
    for (const auto& importer : m.importers) {
      if (!importsOf.contains(importer.name)) importers.push_back(importer.name);
      importsOf[importer.name].push_back({found.Intern(m.name), importer.expected});
    }
  }
  for (const auto& name : importers) {
    const std::vector<FoundImport>& imports = importsOf[name];
    // firstImport is the size of the list before this importer's imports go in, so the append has
    // to come before the insert. In the case with Fine and NullOwn, A takes imports 0 and 1, B
    // starts at 2, X at 3 and Y at 4.
    found.Append(FoundModule{.name = found.Intern(name),
                             .firstImport = static_cast<std::uint32_t>(found.imports.size()),
                             .importCount = static_cast<std::uint32_t>(imports.size())});
    found.imports.insert(found.imports.end(), imports.begin(), imports.end());
  }
  return found;
}

TEST(KeyMismatch, ReportsEachModuleWithAMismatchingImporter) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    // Both outputs go to one stream, so a stray line on the error output would fail the comparison
    // too.
    Context ctx{out, out};
    const FoundProgram found = ProgramOf(c.modules);
    PrintKeyMismatches(ctx, ProgramView(found), c.verbose);
    EXPECT_EQ(out.str(),
              "\n---------------------\nModule Key Mismatches\n---------------------\n" + c.report);
  }
}

}  // namespace
}  // namespace quarvel
