#include "objinfo/ObjectInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "model/ObjectDirectories.h"
#include "objinfo/ObjectFault.h"
#include "support/Assertions.h"
#include "support/TextTokens.h"

namespace quarvel {
namespace {

constexpr ModKey kWholeStrKey{{0x701F, 0xDB7A, 0xDB7A}};

std::vector<std::string> Names(MLHeader list) {
  std::vector<std::string> names;
  ResetList(list);
  for (MLNode* node = nullptr; ReadList(list, node);) {
    names.push_back(node->name + "$" + KeyToHexStr(node->key));
  }
  return names;
}

std::size_t OpenFileDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

class AccessObjInfoTest : public ::testing::Test {
 protected:
  AccessObjInfoTest() { test::SetObjDirs(ctx, {fx.dir()}); }

  // AccessObjInfo for name, imported by "Client" with the expected key: true
  // with the record in info, or false with the problem in problem.
  bool Access(std::string name, const ModKey& expected = NullKey) {
    auto read = AccessObjInfo(ctx, name, expected, "Client",
                              [this](Problem p) { reported.push_back(std::move(p)); });
    returnedName = name;
    info.reset();
    problem.reset();
    fault = ObjectFault::kNone;
    if (read) {
      info = std::move(*read);
    } else {
      fault = FaultOf(read.error());
      problem = ProblemOf(name, "Client", std::move(read.error()));
    }
    return info != nullptr;
  }

  // The fault of a file that cannot be read, which ends a run; nothing is
  // recorded and the file is closed.
  ObjectFault Refused(std::string name) {
    const std::size_t before = OpenFileDescriptors();
    EXPECT_FALSE(Access(std::move(name)));
    EXPECT_EQ(OpenFileDescriptors(), before);
    EXPECT_TRUE(ctx.catalogue.EnteredList.empty());
    return fault;
  }

  // The headline of the malformed file that the last Access met.
  std::string Headline() const {
    const auto* malformed = problem ? std::get_if<MalformedObject>(&*problem) : nullptr;
    return malformed ? Wording(*malformed).headline : "(not malformed)";
  }

  test::ObjFixture fx;
  std::ostringstream out;
  std::istringstream answers;
  std::ostringstream trace;
  Context ctx{out, trace, &answers};
  std::unique_ptr<ModuleInfo> info;
  std::optional<Problem> problem;
  ObjectFault fault = ObjectFault::kNone;
  std::vector<Problem> reported;
  std::string returnedName;
};

TEST_F(AccessObjInfoTest, ReadsNameKeyImportsAndBodiesIntoANewRecord) {
  const std::string path =
      fx.Module("WholeStr",
                {"WholeStr", "701FDB7ADB7A", "--import", "SystemRTS:058B4E504E50", "--import",
                 "Str2:00010A0B0A0B", "--init", "--term", "--procs", "3", "--call", "Str2$Assign"});
  ASSERT_TRUE(Access("WholeStr", kWholeStrKey));
  EXPECT_EQ(returnedName, "WholeStr");
  EXPECT_EQ(info->name, "WholeStr");
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *info), path);
  EXPECT_EQ(info->requestedName, "");
  EXPECT_EQ(Names(info->imports.Header()),
            (std::vector<std::string>{"SystemRTS$058B4E504E50", "Str2$00010A0B0A0B"}));
  EXPECT_EQ(info->numKeys, 3u);
  EXPECT_EQ(info->dirIndex, 0);
  EXPECT_TRUE(info->hasInit);
  EXPECT_TRUE(info->hasTerm);
  EXPECT_TRUE(info->clientmodules.empty());
  EXPECT_EQ(Names(ctx.catalogue.EnteredList.Header()),
            (std::vector<std::string>{"WholeStr$701FDB7ADB7A"}));
  EXPECT_EQ(ctx.catalogue.NumInitAndTerm, 1u);
  EXPECT_EQ(ctx.catalogue.NumInitOnly + ctx.catalogue.NumTermOnly, 0u);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(ctx.diag.ErrStatus, 0u);
  EXPECT_TRUE(ctx.catalogue.ModuleList.empty());  // the caller appends the record
}

TEST_F(AccessObjInfoTest, ModuleThatImportsNothingHasOneKey) {
  fx.Module("Lone", {"Lone", "0ABC12341234"});
  ASSERT_TRUE(Access("Lone"));
  EXPECT_EQ(info->numKeys, 1u);
  EXPECT_TRUE(info->imports.empty());
  EXPECT_FALSE(info->hasInit || info->hasTerm);
}

TEST_F(AccessObjInfoTest, MissingFileIsAMissingObjectNamingTheBareFileName) {
  for (const bool emptyDirList : {false, true}) {
    if (emptyDirList) test::SetObjDirs(ctx, {});
    ASSERT_FALSE(Access("Nowhere"));
    const auto* missing = std::get_if<MissingObject>(&*problem);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->module, "Nowhere");
    EXPECT_EQ(missing->fileName, "Nowhere.o");
    EXPECT_EQ(missing->reason, "");
    EXPECT_EQ(missing->importer, "Client");
    EXPECT_EQ(fault, ObjectFault::kNotFound);
  }
  EXPECT_EQ(out.str() + trace.str(), "") << "the reader reports, it prints nothing";
  EXPECT_EQ(ctx.diag.ErrStatus, 0u);
  EXPECT_TRUE(ctx.catalogue.EnteredList.empty());
}

TEST_F(AccessObjInfoTest, FileThatDoesNotOpenAsElfIsMissingWithItsFullPathAndTheReason) {
  const std::string second = fx.Subdir("second");
  test::SetObjDirs(ctx, {fx.Subdir("first"), second});
  test::WriteBytes(second + "Junk.o", "not an object file");
  ASSERT_FALSE(Access("Junk"));
  const auto* missing = std::get_if<MissingObject>(&*problem);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->fileName, second + "Junk.o");
  EXPECT_EQ(missing->reason, "not an ELF file");
  EXPECT_EQ(fault, ObjectFault::kUnreadable);
}

TEST_F(AccessObjInfoTest, FileInTheSecondDirectoryGetsDirIndex1AndTheFirstDirectoryWins) {
  const std::string first = fx.Subdir("first");
  const std::string second = fx.Subdir("second");
  test::SetObjDirs(ctx, {first, second});
  fx.Module("Far", {"Far", "111122223333"}, second);
  ASSERT_TRUE(Access("Far"));
  EXPECT_EQ(info->dirIndex, 1);
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *info), second + "Far.o");

  fx.Module("Both", {"Both", "AAAA00000000"}, second);
  fx.Module("Both", {"Both", "BBBB00000000"}, first);
  ASSERT_TRUE(Access("Both"));
  EXPECT_EQ(info->dirIndex, 0);
  EXPECT_EQ(KeyToHexStr(info->key), "BBBB00000000");
}

TEST_F(AccessObjInfoTest, NameComesBackAsWrittenInTheOwnKeySymbol) {
  const std::string path = fx.Module("wholestr", {"WholeStr", "701FDB7ADB7A"});
  ASSERT_TRUE(Access("wholestr"));
  EXPECT_EQ(returnedName, "WholeStr");
  EXPECT_EQ(info->name, "WholeStr");
  EXPECT_EQ(info->requestedName, "wholestr");
  EXPECT_EQ(ObjectFileName(ctx.settings.ObjDirList, *info), path) << "the file as it was opened";
  EXPECT_EQ(ctx.catalogue.EnteredList.first->name, "WholeStr");
}

TEST_F(AccessObjInfoTest, KeyMismatchIsReportedAndTheModuleStillRecordedAndPushed) {
  fx.Module("WholeStr", {"WholeStr", "701FDB7ADB7A"});
  const ModKey expected{{0x701F, 0xDB7A, 0xDB7B}};
  ASSERT_TRUE(Access("WholeStr", expected));
  ASSERT_EQ(reported.size(), 1u);
  const auto* mismatch = std::get_if<MismatchedImport>(&reported.front());
  ASSERT_NE(mismatch, nullptr);
  EXPECT_EQ(mismatch->module, "WholeStr");
  EXPECT_EQ(mismatch->key, kWholeStrKey);
  EXPECT_EQ(mismatch->importer, "Client");
  EXPECT_EQ(mismatch->expected, expected);
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(Names(ctx.catalogue.EnteredList.Header()),
            (std::vector<std::string>{"WholeStr$701FDB7ADB7A"}));
}

TEST_F(AccessObjInfoTest, NullKeyOnEitherSideNeverMismatches) {
  struct Case {
    std::string module, ownKey;
    ModKey expected;
  };
  const std::vector<Case> cases = {{"Rooted", "701FDB7ADB7A", NullKey},
                                   {"Unkeyed", "000000000000", kWholeStrKey}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    fx.Module(c.module, {c.module, c.ownKey});
    EXPECT_TRUE(Access(c.module, c.expected));
  }
  EXPECT_TRUE(reported.empty());
}

TEST_F(AccessObjInfoTest, FileWithoutOwnKeySymbolIsNoKeyInfo) {
  const std::string path = fx.Module("NoKey", {"NoKey", "0ABC12341234", "--no-own-key", "--import",
                                               "SystemRTS:058B4E504E50", "--init"});
  EXPECT_EQ(Refused("NoKey"), ObjectFault::kNoKeyInfo);
  const auto* noKey = std::get_if<NoKeyInfo>(&*problem);
  ASSERT_NE(noKey, nullptr);
  EXPECT_EQ(noKey->module, "NoKey");
  EXPECT_EQ(noKey->fileName, path);
  EXPECT_EQ(ctx.catalogue.NumInitOnly, 0u);
}

TEST_F(AccessObjInfoTest, EachModuleCountsInExactlyOneBodyCounter) {
  struct Case {
    std::string module;
    std::vector<std::string> bodies;
  };
  const std::vector<Case> cases = {
      {"Both", {"--init", "--term"}}, {"Init", {"--init"}}, {"Term", {"--term"}}, {"None", {}}};
  for (const auto& c : cases) {
    std::vector<std::string> args{c.module, "123412341234"};
    args.insert(args.end(), c.bodies.begin(), c.bodies.end());
    fx.Module(c.module, args);
    ASSERT_TRUE(Access(c.module));
  }
  EXPECT_EQ(ctx.catalogue.NumInitAndTerm, 1u);
  EXPECT_EQ(ctx.catalogue.NumInitOnly, 1u);
  EXPECT_EQ(ctx.catalogue.NumTermOnly, 1u);
  EXPECT_EQ(Names(ctx.catalogue.EnteredList.Header()),
            (std::vector<std::string>{"None$123412341234", "Term$123412341234", "Init$123412341234",
                                      "Both$123412341234"}));
}

TEST_F(AccessObjInfoTest, ProgbitsSectionNamedMod2KeyIsNoKeySection) {
  const std::string path = fx.Module("Prog", {"Prog", "123412341234", "--progbits-key"});
  EXPECT_EQ(Refused("Prog"), ObjectFault::kNoKeySection);
  EXPECT_EQ(Headline(), path + " -> No section \"Mod2Key\" in obj file");
}

TEST_F(AccessObjInfoTest, SymbolOfTheKeySectionThatIsNoKeyIsRefused) {
  fx.Module("Bad", {"Bad", "123412341234", "--mod2key", "Bad$SaveRegs"});
  EXPECT_EQ(Refused("Bad"), ObjectFault::kNotAKeySymbol);
  EXPECT_EQ(Headline(), "BUG: TstKeySymbol fail in KeySection");
}

TEST(FindKeySection, TakesTheStringTableThatNamesItselfNotTheHeadersIndex) {
  test::ObjFixture fx;
  const std::string path = fx.Module("Two", {"Two", "123412341234", "--import", "A:000100010001"});
  test::ElfBytes original(test::ReadBytes(path));
  const std::uint32_t strtab = original.SectionIndex(".strtab");
  const std::uint32_t shstrtab = original.SectionIndex(".shstrtab");
  const std::uint32_t mod2key = original.SectionIndex("Mod2Key");
  ASSERT_LT(strtab, shstrtab);  // the symbol names' table is met first
  for (const std::uint16_t shstrndx : {std::uint32_t{0}, strtab, shstrtab}) {
    test::ElfBytes edited = original;
    Elf32_Ehdr header = edited.Header();
    header.e_shstrndx = shstrndx;
    edited.SetHeader(header);
    const auto image = ElfImage::Parse(
        path, std::as_bytes(std::span(edited.bytes().data(), edited.bytes().size())));
    ASSERT_TRUE(image);
    const Expected<std::uint32_t> keySection = FindKeySection(*image);
    ASSERT_TRUE(keySection);
    EXPECT_EQ(*keySection, mod2key) << "e_shstrndx " << shstrndx;
  }
}

TEST(NewModule, MakesAnEmptyRecordWithNameAndKeyAndTracesOk) {
  std::ostringstream trace;
  std::istringstream answers;
  Debugging debug(&answers, trace, "quarvel");
  debug.DebugOn();
  const std::unique_ptr<ModuleInfo> info = NewModule(debug, "Str2", kWholeStrKey);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Str2");
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(info->dirIndex, -1);
  EXPECT_EQ(info->requestedName, "");
  EXPECT_EQ(info->numKeys, 0u);
  EXPECT_TRUE(info->imports.empty() && info->clientmodules.empty());
  EXPECT_FALSE(info->hasInit || info->hasTerm);
  EXPECT_NE(trace.str().find("NewModule ok EXIT" + ConvertInteger(0, 10)), std::string::npos);
}

}  // namespace
}  // namespace quarvel
