#include "objinfo/ObjectInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ObjFixture.h"
#include "model/ObjectDirectories.h"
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

  ErrCode Access(std::string name, const ModKey& expected = NullKey) {
    requested = name;
    result = AccessObjInfo(ctx, name, expected, info);
    returnedName = name;
    return result;
  }

  // The stop of an AccessObjInfo call that must stop; nothing is recorded.
  std::string StopMessage(std::string name) {
    const std::size_t before = OpenFileDescriptors();
    std::string message = "(no stop)";
    try {
      AccessObjInfo(ctx, name, NullKey, info);
    } catch (const FatalStop& stop) {
      message = stop.message();
    }
    EXPECT_EQ(OpenFileDescriptors(), before);
    EXPECT_EQ(info, nullptr);
    EXPECT_TRUE(ctx.catalogue.EnteredList.empty());
    return message;
  }

  test::ObjFixture fx;
  std::ostringstream out;
  std::istringstream answers;
  std::ostringstream trace;
  Context ctx{out, trace, &answers};
  std::unique_ptr<ModuleInfo> info;
  std::string requested;
  std::string returnedName;
  ErrCode result = 255;
};

TEST_F(AccessObjInfoTest, ReadsNameKeyImportsAndBodiesIntoANewRecord) {
  fx.Module("WholeStr",
            {"WholeStr", "701FDB7ADB7A", "--import", "SystemRTS:058B4E504E50", "--import",
             "Str2:00010A0B0A0B", "--init", "--term", "--procs", "3", "--call", "Str2$Assign"});
  ASSERT_EQ(Access("WholeStr", kWholeStrKey), kNoError);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(returnedName, "WholeStr");
  EXPECT_EQ(info->name, "WholeStr");
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(Names(info->imports.Header()),
            (std::vector<std::string>{"SystemRTS$058B4E504E50", "Str2$00010A0B0A0B"}));
  EXPECT_EQ(info->numKeys, 3u);
  EXPECT_EQ(info->dirIndex, 0);
  EXPECT_TRUE(info->hasInit);
  EXPECT_TRUE(info->hasTerm);
  EXPECT_TRUE(info->clientmodules.empty());
  EXPECT_EQ(Names(ctx.catalogue.EnteredList.Header()), (std::vector<std::string>{"WholeStr$701FDB7ADB7A"}));
  EXPECT_EQ(ctx.catalogue.NumInitAndTerm, 1u);
  EXPECT_EQ(ctx.catalogue.NumInitOnly + ctx.catalogue.NumTermOnly, 0u);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(ctx.diag.ErrStatus, 0u);
  EXPECT_TRUE(ctx.catalogue.ModuleList.empty());  // the caller appends the record
}

TEST_F(AccessObjInfoTest, ModuleThatImportsNothingHasOneKey) {
  fx.Module("Lone", {"Lone", "0ABC12341234"});
  ASSERT_EQ(Access("Lone"), kNoError);
  EXPECT_EQ(info->numKeys, 1u);
  EXPECT_TRUE(info->imports.empty());
  EXPECT_FALSE(info->hasInit || info->hasTerm);
}

TEST_F(AccessObjInfoTest, MissingFileGivesResult0NamingTheBareFileName) {
  for (const bool emptyDirList : {false, true}) {
    if (emptyDirList) test::SetObjDirs(ctx, {});
    out.str("");
    EXPECT_EQ(Access("Nowhere"), kErrCantOpenObj);
    EXPECT_EQ(out.str(), "ERROR: Can't Open Obj File 'Nowhere.o'!\n");
    EXPECT_EQ(info, nullptr);
  }
  EXPECT_EQ(ctx.diag.ErrStatus, 0x1u);
  EXPECT_EQ(ctx.diag.ReturnCode, 5);
  EXPECT_TRUE(ctx.catalogue.EnteredList.empty());
}

TEST_F(AccessObjInfoTest, FileThatDoesNotOpenAsElfGivesResult0NamingItsFullPath) {
  const std::string second = fx.Subdir("second");
  test::SetObjDirs(ctx, {fx.Subdir("first"), second});
  test::WriteBytes(second + "Junk.o", "not an object file");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Access("Junk"), kErrCantOpenObj);
  testing::internal::GetCapturedStderr();
  const std::string why = trace.str();
  EXPECT_EQ(out.str(), "ERROR: Can't Open Obj File '" + second + "Junk.o'!\n");
  EXPECT_NE(why.find(second + "Junk.o: not an ELF file"), std::string::npos) << why;
}

TEST_F(AccessObjInfoTest, FileInTheSecondDirectoryGetsDirIndex1AndTheFirstDirectoryWins) {
  const std::string first = fx.Subdir("first");
  const std::string second = fx.Subdir("second");
  test::SetObjDirs(ctx, {first, second});
  fx.Module("Far", {"Far", "111122223333"}, second);
  ASSERT_EQ(Access("Far"), kNoError);
  EXPECT_EQ(info->dirIndex, 1);

  fx.Module("Both", {"Both", "AAAA00000000"}, second);
  fx.Module("Both", {"Both", "BBBB00000000"}, first);
  ASSERT_EQ(Access("Both"), kNoError);
  EXPECT_EQ(info->dirIndex, 0);
  EXPECT_EQ(KeyToHexStr(info->key), "BBBB00000000");
}

TEST_F(AccessObjInfoTest, NameComesBackAsWrittenInTheOwnKeySymbol) {
  fx.Module("wholestr", {"WholeStr", "701FDB7ADB7A"});
  ASSERT_EQ(Access("wholestr"), kNoError);
  EXPECT_EQ(returnedName, "WholeStr");
  EXPECT_EQ(info->name, "WholeStr");
  EXPECT_EQ(ctx.catalogue.EnteredList.first->name, "WholeStr");
}

TEST_F(AccessObjInfoTest, KeyMismatchStillRecordsAndPushesTheModuleAndGives5) {
  fx.Module("WholeStr", {"WholeStr", "701FDB7ADB7A"});
  ASSERT_EQ(Access("WholeStr", ModKey{{0x701F, 0xDB7A, 0xDB7B}}), kErrKeyMismatch);
  EXPECT_EQ(out.str(), "ERROR: Key Mismatch\n");
  EXPECT_EQ(ctx.diag.ErrStatus, 0x20u);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(Names(ctx.catalogue.EnteredList.Header()), (std::vector<std::string>{"WholeStr$701FDB7ADB7A"}));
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
    EXPECT_EQ(Access(c.module, c.expected), kNoError);
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(AccessObjInfoTest, FileWithoutOwnKeySymbolGives1OnTheDebugTrace) {
  const std::string path = fx.Module("NoKey", {"NoKey", "0ABC12341234", "--no-own-key", "--import",
                                               "SystemRTS:058B4E504E50", "--init"});
  ASSERT_EQ(Access("NoKey"), kErrNoKeyInfo);
  EXPECT_EQ(info, nullptr);
  EXPECT_TRUE(ctx.catalogue.EnteredList.empty());
  EXPECT_EQ(ctx.catalogue.NumInitOnly, 0u);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(ctx.debug.IsOn());
  const std::string lines = trace.str();
  const auto first =
      lines.find(path + " -> M2 Key Info not found in obj file" + ConvertInteger(0, 10) + "\n");
  const auto second = lines.find("NoKey" + ConvertInteger(5, 10) + "\n", first);
  EXPECT_NE(first, std::string::npos) << lines;
  EXPECT_NE(second, std::string::npos) << lines;
  EXPECT_LT(first, second);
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
    ASSERT_EQ(Access(c.module), kNoError);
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
  EXPECT_EQ(StopMessage("Prog"), path + " -> No section \"Mod2Key\" in obj file");
}

TEST_F(AccessObjInfoTest, SymbolOfTheKeySectionThatIsNoKeyStops) {
  fx.Module("Bad", {"Bad", "123412341234", "--mod2key", "Bad$SaveRegs"});
  EXPECT_EQ(StopMessage("Bad"), "BUG: TstKeySymbol fail in KeySection");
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
    EXPECT_EQ(FindKeySection(*image), mod2key) << "e_shstrndx " << shstrndx;
  }
}

TEST(NewModule, MakesAnEmptyRecordWithNameAndKeyAndTracesOk) {
  std::ostringstream out, trace;
  std::istringstream answers;
  Context ctx{out, trace, &answers};
  ctx.debug.DebugOn();
  std::unique_ptr<ModuleInfo> info;
  ASSERT_EQ(NewModule(ctx, "Str2", kWholeStrKey, info), kNewModuleOk);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Str2");
  EXPECT_EQ(info->key, kWholeStrKey);
  EXPECT_EQ(info->dirIndex, -1);
  EXPECT_EQ(info->numKeys, 0u);
  EXPECT_TRUE(info->imports.empty() && info->clientmodules.empty());
  EXPECT_FALSE(info->hasInit || info->hasTerm);
  EXPECT_NE(trace.str().find("NewModule ok EXIT" + ConvertInteger(0, 10)), std::string::npos);
}

}  // namespace
}  // namespace quarvel
