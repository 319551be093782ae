/*
 * Checks how key symbols are recognised by name and how the symbols of an object file are sorted
 * into its own key, its imports and its initialisation and termination markers. The first test
 * gives names straight to the parser; the others pass hand-made ELF entries to ProcessSymb, with
 * no object file. One KeyScanInfo gathers the results from symbol to symbol, and its key section
 * must be set before the first call, because the section index decides how a name is treated. The
 * last two tests cover the symbols that stop the walk.
 */
#include "objinfo/KeySymbols.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "objinfo/ObjectDirectories.h"
#include "objinfo/ObjectFault.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

// One name and what the parser should make of it. The module and key are compared only for an
// accepted name.
struct KeyCase {
  std::string symbol;
  bool accepted;
  std::string module;  // when accepted
  ModKey key;          // when accepted
};

// The accepted form is a module name, "$" and twelve digits, with A to F in capitals, read as
// three groups of four: 701FDB7ADB7A gives 701F, DB7A, DB7A. A "$$" in front is dropped from the
// module's name. In "123H" the H only marks the number as hexadecimal, so the group is 0123.
TEST(TstKeySymbol, AcceptsExactlyTheKeySymbolGrammar) {
  // With its key this name has 9013 characters, within the limit of 10000. The last case has 9990
  // + 1 + 12 = 10003, so three digits are cut and nine remain, too few for a key.
  const std::string longModule(9000, 'M');
  // Names holding a character 0 are built with an explicit length, since a plain literal would end
  // at that character and the rest would never reach the parser.
  const std::vector<KeyCase> cases = {
      {"WholeStr$701FDB7ADB7A", true, "WholeStr", {{0x701F, 0xDB7A, 0xDB7A}}},
      {"IODevices$769A06570657", true, "IODevices", {{0x769A, 0x0657, 0x0657}}},
      {"SystemRTS$058B4E504E50", true, "SystemRTS", {{0x058B, 0x4E50, 0x4E50}}},
      {"$$Foo$0123456789AB", true, "Foo", {{0x0123, 0x4567, 0x89AB}}},
      {"_x9$000000000000", true, "_x9", NullKey},
      {"a$FFFFFFFFFFFF", true, "a", {{0xFFFF, 0xFFFF, 0xFFFF}}},
      // The key text is the first blank-delimited token after the "$".
      {"Foo$ 0123456789AB", true, "Foo", {{0x0123, 0x4567, 0x89AB}}},
      {"Foo$0123456789AB tail", true, "Foo", {{0x0123, 0x4567, 0x89AB}}},
      // Each group goes through the hexadecimal reader, which takes a final H.
      {"Foo$123H56789ABC", true, "Foo", {{0x0123, 0x5678, 0x9ABC}}},
      {longModule + "$0123456789AB", true, longModule, {{0x0123, 0x4567, 0x89AB}}},
      {"SystemRTS$SaveRegs", false, {}, {}},
      {"Foo", false, {}, {}},
      {"Foo$", false, {}, {}},
      {"", false, {}, {}},
      {"$", false, {}, {}},
      {"$0123456789AB", false, {}, {}},
      {"Foo$0123456789ABC", false, {}, {}},
      {"Foo$0123456789A", false, {}, {}},
      {"Foo$0123456789ab", false, {}, {}},
      {"Foo$Bar$0123456789AB", false, {}, {}},
      {"Foo$$0123456789A", false, {}, {}},
      {"9Foo$0123456789AB", false, {}, {}},
      {"Fo-o$0123456789AB", false, {}, {}},
      {"Fo\xE9o$0123456789AB", false, {}, {}},
      {"Foo$0123 456789AB", false, {}, {}},
      {"Foo$-12356789ABC", false, {}, {}},
      {"Foo$0123\t456789AB", false, {}, {}},
      // A name ends at its first character 0: a group cut by it is no key,
      // and whatever follows it is not part of the name.
      {std::string("Foo$0123456789A\0", 16), false, {}, {}},
      {std::string("Foo$12\0X456789AB", 17), false, {}, {}},
      {std::string("Foo$0123456789AB\0junk", 21), true, "Foo", {{0x0123, 0x4567, 0x89AB}}},
      // Only the first 10000 characters are looked at: the key is cut.
      {std::string(9990, 'A') + "$0123456789AB", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol.substr(0, 40));
    // Both outputs start with values that no case expects, so an accepted name that left one
    // unwritten would fail.
    std::string module = "previous";
    ModKey key{{1, 2, 3}};
    ASSERT_EQ(TstKeySymbol(c.symbol, module, key), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(module, c.module);
    // Compared as text, so that a failure prints readable keys.
    EXPECT_EQ(KeyToHexStr(key), KeyToHexStr(c.key));
  }
}

// The sections need only be told apart: this one holds the key symbol, kText stands for ordinary
// code, and kAbs lies in the range that ELF reserves for special indices.
constexpr std::uint32_t kKeySection = 5;
constexpr std::uint16_t kText = 1;
constexpr std::uint16_t kAbs = 0xFFF1;

// A symbol without a name is not the same as one with an empty name: in the key section the first
// is skipped and the second is a failure.
struct Sym {
  std::uint16_t shndx;
  std::optional<std::string> name;
};

// The other fields stay zero; the tests vary only the section index and the name, which is passed
// separately.
Elf32_Sym Entry(std::uint16_t shndx) {
  Elf32_Sym entry{};
  entry.st_shndx = shndx;
  return entry;
}

// Runs the symbols through one scan in table order and expects each to be accepted, so symbols
// that should be refused are tested without it.
KeyScanInfo Scan(const std::vector<Sym>& symbols) {
  KeyScanInfo scan;
  scan.keySection = kKeySection;
  for (const auto& s : symbols) {
    // The view points into the caller's symbol, which outlives the call.
    const auto name = s.name ? std::optional<std::string_view>(*s.name) : std::nullopt;
    EXPECT_TRUE(ProcessSymb(scan, Entry(s.shndx), name));
  }
  return scan;
}

// Writes each import back as a symbol name, keeping order and duplicates, so that a table can list
// imports as plain strings.
std::vector<std::string> Imports(const KeyScanInfo& scan) {
  std::vector<std::string> imports;
  for (const ImportKey& import : scan.imports)
    imports.push_back(import.name + "$" + KeyToHexStr(import.key));
  return imports;
}

// A symbol table and the whole scan expected from it. The key count covers the own key and every
// import, duplicates included: three undefined key symbols, two of them equal, count as 3.
struct ClassifyCase {
  std::string what;
  std::vector<Sym> symbols;
  std::string own;  // ownName + "$" + key text, or empty
  unsigned numKeys;
  std::vector<std::string> imports;
  bool hasInit;
  bool hasTerm;
};

// A marker is searched for from index 1, and its first occurrence must end the name. In
// "A$_initB$_init" it is found at 1 and ends at 7 of 14, so nothing is set. In "$_initX$_init" the
// one at 0 is passed over and the one at 7 ends the name at 13. The two markers are judged apart:
// in "A$_init$_term" the first is misplaced, yet the second counts.
TEST(ProcessSymb, ClassifiesEachSymbolBySectionAndName) {
  // The marker starts at index 10010, wholly past the part of the name that is looked at.
  const std::string longInit = std::string(10010, 'L') + "$_init";
  const std::vector<ClassifyCase> cases = {
      {"nameless section symbol of the key section is skipped",
       {{kKeySection, std::nullopt}, {kText, std::nullopt}},
       "",
       0,
       {},
       false,
       false},
      {"own key symbol",
       {{kKeySection, "WholeStr$701FDB7ADB7A"}},
       "WholeStr$701FDB7ADB7A",
       1,
       {},
       false,
       false},
      {"undefined key symbols are imports in table order, duplicates kept",
       {{SHN_UNDEF, "SystemRTS$058B4E504E50"},
        {SHN_UNDEF, "Str2$0001AAAAAAAA"},
        {SHN_UNDEF, "SystemRTS$058B4E504E50"}},
       "",
       3,
       {"SystemRTS$058B4E504E50", "Str2$0001AAAAAAAA", "SystemRTS$058B4E504E50"},
       false,
       false},
      {"undefined ordinary references are ignored",
       {{SHN_UNDEF, "SystemRTS$SaveRegs"}, {SHN_UNDEF, "Foo$0123456789ab"}, {SHN_UNDEF, ""}},
       "",
       0,
       {},
       false,
       false},
      {"a procedure named like a key is taken as an import",
       {{SHN_UNDEF, "Foo$DEADBEEF0000"}},
       "",
       1,
       {"Foo$DEADBEEF0000"},
       false,
       false},
      {"a key-shaped name defined in code is no key",
       {{kText, "Foo$0123456789AB"}},
       "",
       0,
       {},
       false,
       false},
      {"initialisation marker in code", {{kText, "Str2$_init"}}, "", 0, {}, true, false},
      {"termination marker in code", {{kText, "Str2$_term"}}, "", 0, {}, false, true},
      {"both markers", {{kText, "M$_init"}, {kText, "M$_term"}}, "", 0, {}, true, true},
      {"a marker counts up to the name's first character 0",
       {{kText, std::string("M$_init\0tail", 12)}, {kText, std::string("M$_te\0rm", 8)}},
       "",
       0,
       {},
       true,
       false},
      {"marker on a reserved section index", {{kAbs, "M$_init"}}, "", 0, {}, true, false},
      {"undefined marker sets nothing", {{SHN_UNDEF, "Str2$_init"}}, "", 0, {}, false, false},
      {"marker not at the end",
       {{kText, "Str2$_initX"}, {kText, "Str2$_termX"}},
       "",
       0,
       {},
       false,
       false},
      {"the marker alone is too short",
       {{kText, "$_init"}, {kText, "$_term"}},
       "",
       0,
       {},
       false,
       false},
      {"shortest marked name", {{kText, "X$_init"}}, "", 0, {}, true, false},
      {"only the first occurrence from index 1 counts",
       {{kText, "A$_initB$_init"}},
       "",
       0,
       {},
       false,
       false},
      {"an occurrence at index 0 is not looked at",
       {{kText, "$_initX$_init"}},
       "",
       0,
       {},
       true,
       false},
      {"a misplaced init marker lets the term marker count",
       {{kText, "A$_init$_term"}},
       "",
       0,
       {},
       false,
       true},
      {"a marker beyond the first 10000 characters is not seen",
       {{kText, longInit}},
       "",
       0,
       {},
       false,
       false},
      {"a whole module",
       {{SHN_UNDEF, std::nullopt},
        {kKeySection, std::nullopt},
        {kKeySection, "Mod$0ABC12341234"},
        {SHN_UNDEF, "SystemRTS$058B4E504E50"},
        {kText, "Mod$_init"},
        {SHN_UNDEF, "SystemRTS$PutLine"},
        {kText, "Mod$_term"},
        {kText, "Mod$Proc0"}},
       "Mod$0ABC12341234",
       2,
       {"SystemRTS$058B4E504E50"},
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyScanInfo scan = Scan(c.symbols);
    // An empty own name means that no own key was found. The key cannot show this, since all zeros
    // is a key that the parser accepts.
    EXPECT_EQ(scan.ownName.empty() ? "" : scan.ownName + "$" + KeyToHexStr(scan.ownKey), c.own);
    EXPECT_EQ(scan.numKeys, c.numKeys);
    EXPECT_EQ(Imports(scan), c.imports);
    EXPECT_EQ(scan.hasInit, c.hasInit);
    EXPECT_EQ(scan.hasTerm, c.hasTerm);
  }
}

// An undefined symbol with an ordinary name is simply ignored, but in the key section a name that
// is no key makes the file unusable. The message quotes the name, even an empty one, and the key
// count stays at 0.
TEST(ProcessSymb, SymbolOfTheKeySectionThatIsNoKeyIsAFailureOfTheFile) {
  for (const std::string name : {"SystemRTS$SaveRegs", "Foo$0123456789ab", "", "Foo"}) {
    SCOPED_TRACE(name);
    KeyScanInfo scan;
    scan.keySection = kKeySection;
    const Expected<void> read = ProcessSymb(scan, Entry(kKeySection), name);
    ASSERT_FALSE(read) << "the walk stops";
    EXPECT_EQ(FaultOf(read.error()), ObjectFault::kNotAKeySymbol);
    EXPECT_NE(read.error().message.find("\"" + name + "\""), std::string::npos);
    EXPECT_EQ(scan.numKeys, 0u);
  }
}

// The own key symbol is the one key symbol of the key section: a second
// one, of another key of the module or of another module (the objects of
// two modules made into one file), stops the walk naming both. A second
// symbol that is no key symbol is refused as such.
TEST(ProcessSymb, SecondSymbolOfTheKeySectionIsAFailureOfTheFile) {
  // The second symbol of the key section and the fault it should give, after a valid own key has
  // been read.
  struct Case {
    std::string what;
    std::string second;
    ObjectFault fault;
  };
  const std::string own = "Counter$0000000000C1";
  const std::vector<Case> cases = {
      {"another key of the module", "Counter$0000000000C2", ObjectFault::kSecondKeySymbol},
      {"the same key symbol again", own, ObjectFault::kSecondKeySymbol},
      {"another module's key symbol", "Out$0000000000D1", ObjectFault::kSecondKeySymbol},
      {"no key symbol", "Out$Proc", ObjectFault::kNotAKeySymbol},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyScanInfo scan;
    scan.keySection = kKeySection;
    ASSERT_TRUE(ProcessSymb(scan, Entry(kKeySection), own));
    // An import comes between the two, so the scan must remember the own key across other symbols
    // and not merely compare neighbours.
    ASSERT_TRUE(ProcessSymb(scan, Entry(SHN_UNDEF), std::string("SystemRTS$058B4E504E50")));
    const Expected<void> read = ProcessSymb(scan, Entry(kKeySection), c.second);
    ASSERT_FALSE(read) << "the walk stops";
    const Error& error = read.error();
    EXPECT_EQ(FaultOf(error), c.fault);
    EXPECT_NE(error.message.find("\"" + c.second + "\""), std::string::npos) << error.message;
    // Only a second key symbol conflicts with the first, so only then must the message name the
    // first as well.
    if (c.fault == ObjectFault::kSecondKeySymbol) {
      EXPECT_NE(error.message.find("\"" + own + "\""), std::string::npos) << error.message;
    }
    EXPECT_EQ(scan.ownName + "$" + KeyToHexStr(scan.ownKey), own) << "the first one is kept";
    // One import and one own key make 2; the refused symbol must not raise the count.
    EXPECT_EQ(scan.numKeys, scan.imports.size() + 1) << "one own key symbol is counted";
  }
}

}  // namespace
}  // namespace quarvel
