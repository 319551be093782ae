/*
 * Checks the linker script text: the order of its INPUT items, how they share lines, and when an
 * item is quoted or gets "./" in front. The tests on the fixture fill the found program with
 * AddDirs and AddModules, set options.libraries where needed, and compare what Script returns for
 * a program name. The item tests call LinkScriptItem directly. The last tests cover a write that
 * fails and the file names that LinkPathsOf derives from the options.
 */
#include "output/LinkScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OutputFixture.h"

namespace quarvel {
namespace {

using test::Module;
class LinkScriptTest : public test::OutputTest {};
namespace fs = std::filesystem;

TEST_F(LinkScriptTest, HelloLinkScriptWithLibm) {
  // The number in a module's row picks one of these prefixes, 0 for "" and 1 for "M2Lv3:", and the
  // prefix is joined to the name as it stands: SystemRTS becomes M2Lv3:SystemRTS.o, Hello stays
  // Hello.o.
  AddDirs({"", "M2Lv3:"});
  AddModules({{"SystemRTS", false, false, 1},
              {"Types", false, false, 1},
              {"Storage", true, false, 1},
              {"StdChans", true, true, 1},
              {"Hello", true, false, 0}});
  options.libraries = {"libm.a"};
  // The startup object leads and counts towards the five items of a line, so Hello.o, the sixth,
  // starts a new one. The libraries follow the modules.
  EXPECT_EQ(Script("Hello"),
            "INPUT(Hello_start.o M2Lv3:SystemRTS.o M2Lv3:Types.o M2Lv3:Storage.o "
            "M2Lv3:StdChans.o)\n"
            "INPUT(Hello.o)\n"
            "INPUT(libm.a)\n"
            "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n");
}

TEST_F(LinkScriptTest, LinkScriptPutsFiveItemsOnEachInputLine) {
  AddDirs({"", "lib/"});
  const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  struct Case {
    std::size_t modules;
    std::string expected;
  };
  // The startup object takes one of the five places, so four modules fill one line exactly and
  // nine fill two, with no empty INPUT after them; the tenth module, J.o, opens a third line.
  const std::vector<Case> cases = {
      {4, "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"},
      {9,
       "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"
       "INPUT(lib/E.o F.o lib/G.o H.o lib/I.o)\n"},
      {10,
       "INPUT(Work:out/P_start.o lib/A.o B.o lib/C.o D.o)\n"
       "INPUT(lib/E.o F.o lib/G.o H.o lib/I.o)\n"
       "INPUT(J.o)\n"},
  };
  for (const auto& c : cases) {
    // The directories are added once, before the loop, so the modules alone are dropped between
    // cases and the indexes 0 and 1 stay valid.
    ClearModules();
    std::vector<Module> modules;
    // Even positions take "lib/" and odd ones the empty prefix, which shows that a change of
    // directory does not break a line.
    for (std::size_t i = 0; i < c.modules; ++i)
      modules.push_back({names[i], true, false, i % 2 == 0 ? 1 : 0});
    AddModules(modules);
    // The output directory "Work:out/" goes before the startup object alone; the modules keep the
    // prefixes of the directories they were found in.
    EXPECT_EQ(Script("P", "Work:out/"), c.expected + "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n")
        << c.modules << " modules";
  }
}

// An item is written bare when ld reads it back as one file name, and quoted otherwise: for a
// blank, a comma, a parenthesis, a non-ASCII byte or a leading digit, among others.
TEST(LinkScriptItem, ItemsThatLdWouldSplitAreQuoted) {
  struct Case {
    std::string item;
    LinkItemKind kind;
    std::string written;
  };
  const auto O = LinkItemKind::Object;
  const auto L = LinkItemKind::Library;
  // The kind matters where ld gives a leading character a meaning. "-lm" stays bare as a library,
  // but "-lfoo.o" as an object is a file name and is quoted. A leading "=" or "$SYSROOT" makes ld
  // put the sysroot in front, so an object gets "./" to remain a plain path, while a library keeps
  // its "=". AS_NEEDED is quoted because it is a keyword inside INPUT.
  const std::vector<Case> cases = {
      {"Hello.o", O, "Hello.o"},
      {"M2Lv3:SystemRTS.o", O, "M2Lv3:SystemRTS.o"},
      {"/usr/lib/m2lv3/Types.o", O, "/usr/lib/m2lv3/Types.o"},
      {"../x-y+z/a=b[1]~.o", O, "../x-y+z/a=b[1]~.o"},
      {"libm.a", L, "libm.a"},
      {"My Prog_start.o", O, "\"My Prog_start.o\""},
      {"a,b.o", O, "\"a,b.o\""},
      {"lib(x).o", O, "\"lib(x).o\""},
      {"dir/a&b$x.o", O, "\"dir/a&b$x.o\""},
      {"tab\there.o", O, "\"tab\there.o\""},
      {"semi;colon.o", O, "\"semi;colon.o\""},
      {"x/*note*/y.o", O, "\"x/*note*/y.o\""},
      {"caf\xc3\xa9.o", O, "\"caf\xc3\xa9.o\""},
      {"1st.o", O, "\"1st.o\""},
      {"-lfoo.o", O, "\"-lfoo.o\""},
      {"-lm", L, "-lm"},
      {"-x.a", L, "\"-x.a\""},
      {"=lib/x.o", O, "./=lib/x.o"},
      {"$SYSROOT/x.o", O, "./$SYSROOT/x.o"},
      {"=/usr/lib/libm.a", L, "=/usr/lib/libm.a"},
      {"AS_NEEDED", L, "\"AS_NEEDED\""},
      {"", L, "\"\""},
  };
  for (const auto& c : cases) {
    const Expected<std::string> written = LinkScriptItem(c.item, c.kind);
    ASSERT_TRUE(written) << c.item;
    EXPECT_EQ(*written, c.written) << c.item;
  }
}

// ld has no way to write a double quote inside a quoted name, so such an item gives an error
// instead of text.
TEST(LinkScriptItem, ANameWithADoubleQuoteIsAnErrorNamingIt) {
  const Expected<std::string> written = LinkScriptItem("say\"hi\".o", LinkItemKind::Object);
  ASSERT_FALSE(written);
  const std::string& message = written.error().message;
  EXPECT_NE(message.find("double quote"), std::string::npos) << message;
  EXPECT_NE(message.find("say\"hi\".o"), std::string::npos) << message;
  // The error carries the item unchanged in its file field as well as inside the message.
  EXPECT_EQ(written.error().file, "say\"hi\".o");
}

TEST_F(LinkScriptTest, LinkScriptQuotesOnlyTheItemsThatNeedIt) {
  AddDirs({"", "/opt/my lib/"});
  AddModules({{"SystemRTS", false, false, 1}, {"Main", true, false, 0}});
  // Each library gets an INPUT line of its own, unlike the modules, and is quoted independently of
  // its neighbours.
  options.libraries = {"-lm", "extra libs/libx.a"};
  EXPECT_EQ(Script("Main", "out dir/"),
            "INPUT(\"out dir/Main_start.o\" \"/opt/my lib/SystemRTS.o\" Main.o)\n"
            "INPUT(-lm)\n"
            "INPUT(\"extra libs/libx.a\")\n"
            "SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n");
}

// A module's item is judged as its whole path, directory and name joined:
// a directory of name characters alone does not make the item plain.
TEST_F(LinkScriptTest, AModuleItemIsWrittenAsItsWholeObjectPathNeeds) {
  struct Case {
    std::string directory, module, item;
  };
  // Some faults appear after joining: "-l" and "foo" make "-lfoo.o", and "$SYS" with "ROOT/Main"
  // spells $SYSROOT. "=sys dir/" needs both remedies, so "./" goes inside the quotes.
  const std::vector<Case> cases = {
      {"", "Main", "Main.o"},
      {"lib/", "Main", "lib/Main.o"},
      {"", "1st", "\"1st.o\""},
      {"9lib/", "Main", "\"9lib/Main.o\""},
      {"+x/", "Main", "\"+x/Main.o\""},
      {"-l", "foo", "\"-lfoo.o\""},
      {"lib dir/", "Main", "\"lib dir/Main.o\""},
      {"lib/", "My Mod", "\"lib/My Mod.o\""},
      {"lib/", "caf\xc3\xa9", "\"lib/caf\xc3\xa9.o\""},
      {"=sys/", "Main", "./=sys/Main.o"},
      {"=sys dir/", "Main", "\"./=sys dir/Main.o\""},
      {"$SYS", "ROOT/Main", "./$SYSROOT/Main.o"},
      {"", "=Main", "./=Main.o"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty program, so that index 0 names the directory of this case.
    found = FoundProgram{};
    AddDirs({c.directory});
    AddModules({{c.module, true, false, 0}});
    EXPECT_EQ(Script("P"),
              "INPUT(P_start.o " + c.item + ")\nSECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n")
        << c.directory << c.module;
  }
}

// A module found in a file of another name than its own (its key symbol
// names another module, or another letter case) is linked from that file,
// the one discovery read and the depfile names, not from a file of its
// own name.
TEST_F(LinkScriptTest, AModuleFoundUnderAnotherNameIsLinkedFromTheFileThatWasRead) {
  struct Case {
    std::string directory, file, module, item;
  };
  const std::vector<Case> cases = {
      {"lib/", "Foo", "Bar", "lib/Foo.o"},
      {"", "wholestr", "WholeStr", "wholestr.o"},
      {"lib dir/", "my", "My", "\"lib dir/my.o\""},
  };
  for (const auto& c : cases) {
    found = FoundProgram{};
    AddDirs({"", c.directory});
    // The fifth value is the stem of the file that was read; SystemRTS leaves it out and is linked
    // under its own name.
    AddModules({{"SystemRTS"}, {c.module, true, false, 1, c.file}});
    EXPECT_EQ(found.ObjectPath(found.modules[1]), c.directory + c.file + ".o");
    EXPECT_EQ(Script("P"), "INPUT(P_start.o SystemRTS.o " + c.item +
                               ")\nSECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}\n")
        << c.directory << c.file;
  }
}

// The writer is one call that puts the script in place whole or leaves
// what stood there; its error tells a file that did not open (which it
// says on the error output too) from an item that cannot be written.
TEST_F(LinkScriptTest, TheWriterReplacesTheScriptWholeOrSaysWhyNot) {
  AddDirs({""});
  AddModules({{"SystemRTS"}, {"Hello", true, false}});
  const fs::path path = dir / "Hello.lnk";
  // Old text stands at the path first, so the test covers replacing a script as well as creating
  // one.
  std::ofstream(path) << "old\n";
  EXPECT_TRUE(Script("Hello").starts_with("INPUT(Hello_start.o SystemRTS.o Hello.o)\n"));
  EXPECT_EQ(trace.str(), "");

  // The directory "missing" is not created, so the file cannot be opened.
  const std::string missing = (dir / "missing" / "Hello.lnk").string();
  const Expected<void> refused =
      WriteLinkScript(missing, trace, found, PathsOf("Hello", ""), options.libraries);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().CodeAs<LinkScriptFault>(), LinkScriptFault::kOpen);
  EXPECT_EQ(refused.error().file, missing);
  // This compares the whole trace, which works because the successful write before it left the
  // trace empty.
  EXPECT_EQ(trace.str(), refused.error().Text() + "\n");

  std::ofstream(path) << "old\n";
  options.libraries = {"say\"hi\".a"};
  const Expected<void> unwritten =
      WriteLinkScript(path.string(), trace, found, PathsOf("Hello", ""), options.libraries);
  ASSERT_FALSE(unwritten);
  EXPECT_EQ(unwritten.error().CodeAs<LinkScriptFault>(), LinkScriptFault::kItem);
  EXPECT_EQ(Read(path), "old\n");
  // The directory holds the old script and nothing else, so the failed writes leave no partial
  // file behind.
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Hello.lnk"});
}

TEST(LinkPaths, EveryFileOfALinkIsNamedFromTheOptionsAndTheTemporaryDirectory) {
  struct Case {
    std::string outDir, program, mapFile, depFile, tempDir, tempDirAsNamed;
    LinkPaths paths;
  };
  // The output directory goes before the startup files, the program and the map file, but the
  // depfile is kept as given. With no tempDirAsNamed, the second case falls back to tempDir for
  // linkScriptAsNamed.
  const std::vector<Case> cases = {
      {"",
       "Hello",
       "",
       "",
       "/tmp/quarvel-1/",
       "/run/tmp-link/quarvel-1/",
       {"Hello", "Hello_start.asm", "Hello_start.o", "/tmp/quarvel-1/Hello.lnk",
        "/run/tmp-link/quarvel-1/Hello.lnk", "Hello", "", "", "/tmp/quarvel-1/Hello.errors"}},
      {"Work:out/",
       "P",
       "P.map",
       "deps/P.d",
       "T:",
       "",
       {"P", "Work:out/P_start.asm", "Work:out/P_start.o", "T:P.lnk", "T:P.lnk", "Work:out/P",
        "deps/P.d", "Work:out/P.map", "T:P.errors"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outDir + c.program);
    LinkOptions options;
    options.outDir = c.outDir;
    options.program = c.program;
    options.mapFile = c.mapFile;
    options.env.depFile = c.depFile;
    const LinkPaths paths = LinkPathsOf(options, c.tempDir, c.tempDirAsNamed);
    // Lists the members in the order the expected values are written in. A member added to
    // LinkPaths is not compared until it is added here too.
    const auto fields = [](const LinkPaths& p) {
      return std::vector<std::string>{p.programModule, p.startupSource,     p.startupObject,
                                      p.linkScript,    p.linkScriptAsNamed, p.program,
                                      p.depfile,       p.mapFile,           p.toolErrors};
    };
    EXPECT_EQ(fields(paths), fields(c.paths));
  }
}

}  // namespace
}  // namespace quarvel
