#include "diag/MismatchReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarvel {
namespace {

constexpr ModKey kOwn{{0x1111, 0x2222, 0x2222}};
constexpr ModKey kOther{{0x3333, 0x4444, 0x4444}};

struct Catalogue {
  std::ostringstream out;
  Context ctx{out, out};
  ModuleInfo client;  // stands for every importer; only names are printed

  ModuleInfo& Module(const std::string& name, ModKey key) {
    auto info = std::make_unique<ModuleInfo>();
    info->name = name;
    info->key = key;
    ModuleInfo& ref = *info;
    AddModuleNode(ctx.catalogue.ModuleList, std::move(info));
    return ref;
  }
  void Importer(ModuleInfo& module, const std::string& name, ModKey expected) {
    AddMLNode(module.clientmodules, &client, name, expected);
  }
};

const std::string kHeader =
    "\n---------------------\nModule Key Mismatches\n---------------------\n";

TEST(KeyMismatch, SixMatchingImportersWrapAfterFive) {
  Catalogue c;
  ModuleInfo& queues = c.Module("Queues", kOwn);
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) c.Importer(queues, name, kOwn);
  c.Importer(queues, "G", kOther);
  PrintKeyMismatches(c.ctx, c.ctx.catalogue.ModuleList.Header());
  EXPECT_EQ(c.out.str(), kHeader +
                             "Queues\n"
                             "   matching clients:    A B C D E\n" +
                             std::string(23, ' ') + " F\n" +
                             "   mismatching clients: G\n\n\n");
}

TEST(KeyMismatch, VerboseShowsOwnKeyAndMismatchingKeysOnly) {
  Catalogue c;
  c.ctx.settings.Verbose = true;
  ModuleInfo& queues = c.Module("Queues", kOwn);
  c.Importer(queues, "A", kOwn);
  c.Importer(queues, "G", kOther);
  PrintKeyMismatches(c.ctx, c.ctx.catalogue.ModuleList.Header());
  EXPECT_EQ(c.out.str(), kHeader +
                             "Queues 111122222222\n"
                             "   matching clients:    A\n"
                             "   mismatching clients: G 333344444444\n\n\n");
}

TEST(KeyMismatch, ExactlyFiveMismatchingGiveNoContinuationAndAllMismatchKeepsTheLabel) {
  Catalogue c;
  ModuleInfo& m = c.Module("M", kOwn);
  for (const char* name : {"A", "B", "C", "D", "E"}) c.Importer(m, name, kOther);
  PrintKeyMismatches(c.ctx, c.ctx.catalogue.ModuleList.Header());
  EXPECT_EQ(c.out.str(), kHeader +
                             "M\n"
                             "   matching clients:   \n"
                             "   mismatching clients: A B C D E\n\n\n");
}

TEST(KeyMismatch, OnlyModulesWithAMismatchAreReportedInListOrder) {
  Catalogue c;
  ModuleInfo& fine = c.Module("Fine", kOwn);
  c.Importer(fine, "A", kOwn);
  c.Importer(fine, "B", NullKey);  // NullKey matches
  ModuleInfo& nullOwn = c.Module("NullOwn", NullKey);
  c.Importer(nullOwn, "A", kOther);
  ModuleInfo& second = c.Module("Second", kOwn);
  c.Importer(second, "X", kOther);
  ModuleInfo& first = c.Module("Third", kOther);
  c.Importer(first, "Y", kOwn);
  c.Module("Program", kOwn);  // no importer at all
  PrintKeyMismatches(c.ctx, c.ctx.catalogue.ModuleList.Header());
  EXPECT_EQ(c.out.str(), kHeader +
                             "Second\n   matching clients:   \n   mismatching clients: X\n\n"
                             "Third\n   matching clients:   \n   mismatching clients: Y\n\n\n");
}

TEST(KeyMismatch, NoMismatchPrintsHeaderAndFinalEmptyLine) {
  Catalogue c;
  c.Module("A", kOwn);
  PrintKeyMismatches(c.ctx, c.ctx.catalogue.ModuleList.Header());
  EXPECT_EQ(c.out.str(), kHeader + "\n");
}

}  // namespace
}  // namespace quarvel
