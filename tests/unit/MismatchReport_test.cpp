#include "diag/MismatchReport.h"

#include <gtest/gtest.h>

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

std::vector<Importer> Join(std::vector<Importer> a, const std::vector<Importer>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kContinuation(23, ' ');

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

TEST(KeyMismatch, ReportsEachModuleWithAMismatchingImporter) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    Context ctx{out, out};
    ctx.settings.Verbose = c.verbose;
    ModuleInfo client;  // stands for every importer; only names are printed
    for (const auto& m : c.modules) {
      auto info = std::make_unique<ModuleInfo>();
      info->name = m.name;
      info->key = m.key;
      for (const auto& importer : m.importers) {
        ASSERT_TRUE(AddMLNode(info->clientmodules, &client, importer.name, importer.expected));
      }
      ASSERT_TRUE(AddModuleNode(ctx.catalogue.ModuleList, std::move(info)));
    }
    PrintKeyMismatches(ctx, ctx.catalogue.ModuleList.Header());
    EXPECT_EQ(out.str(),
              "\n---------------------\nModule Key Mismatches\n---------------------\n" + c.report);
  }
}

}  // namespace
}  // namespace quarvel
