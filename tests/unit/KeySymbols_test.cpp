/*
 * Checks how ClassifySymbols sorts an object file's symbols into its own key, the keys it imports
 * and the marks for initialisation and termination. Each case is a list of symbols that Walk
 * writes out as object-file bytes, parses back as an ElfImage and classifies, so the names pass
 * through a string table and keep their table order. What comes back is the scan as far as it got,
 * with the error if the walk stopped. The first two tests cover the grammar of names and the part
 * played by the section; the last two cover where a bad key section stops the walk and what was
 * collected before.
 */
#include "objinfo/KeySymbols.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ModuleObject.h"
#include "objinfo/ObjectDirectories.h"
#include "objinfo/ObjectFault.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

constexpr std::uint16_t kKeySection = kSymbolObjectKey;
constexpr std::uint16_t kText = kSymbolObjectText;
// The ELF index SHN_ABS, from the reserved range: it is neither undefined nor the index of a
// section in the file.
constexpr std::uint16_t kAbs = 0xFFF1;

using Sym = RawSymbol;

// What ClassifySymbols, the walk of the object-file reader, makes of an
// object file whose symbol table holds symbols, in their order.
struct Walked {
  // Filled in as the walk proceeds, so after an error it still holds what the symbols before the
  // failing one gave.
  KeyScanInfo scan;
  std::optional<Error> error;  // none when the walk went through
};

Walked Walk(const std::vector<Sym>& symbols) {
  const std::vector<std::uint8_t> bytes = WriteSymbolObject(symbols);
  Expected<ElfImage> image = ElfImage::Parse("K.o", std::as_bytes(std::span(bytes)));
  // An image that does not parse is a mistake in the test's own object file. ADD_FAILURE is used
  // because the ASSERT macros return without a value and so cannot stand in a function that
  // returns one.
  if (!image) {
    ADD_FAILURE() << image.error().Text();
    return {};
  }
  Walked walked;
  // An input to the walk, not a result: it has to be set before the call, as it tells the walk
  // which section's symbols must be keys.
  walked.scan.keySection = kKeySection;
  if (Expected<void> read = ClassifySymbols(*image, walked.scan); !read)
    walked.error = read.error();
  return walked;
}

struct KeyCase {
  std::string symbol;
  bool accepted;
  std::string module;  // when accepted
  ModKey key;          // when accepted
};

// Each name as the own key symbol, in the key section, and as an import,
// undefined: a key symbol is taken as either, any other name is refused in
// the key section and passed over among the undefined symbols.
TEST(ClassifySymbols, TakesExactlyTheKeySymbolGrammarAsKeys) {
  // Together with "$" and twelve digits this makes 9013 characters, long but still within the
  // 10000 that are looked at.
  const std::string longModule(9000, 'M');
  // A key text is read as three groups of four characters: "123H56789ABC" splits into 123H, 5678
  // and 9ABC, and the first gives 0x0123. Names with a character 0 inside are built with an
  // explicit length, because a plain literal would end there. In the last case 9990 letters and
  // the "$" leave room for 9 of the 12 digits, so no key remains.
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
      // A name ends at its first character 0 in the string table: a group
      // cut by it is no key, and whatever follows it is not part of the name.
      {std::string("Foo$0123456789A\0", 16), false, {}, {}},
      {std::string("Foo$12\0X456789AB", 17), false, {}, {}},
      {std::string("Foo$0123456789AB\0junk", 21), true, "Foo", {{0x0123, 0x4567, 0x89AB}}},
      // Only the first 10000 characters are looked at: the key is cut.
      {std::string(9990, 'A') + "$0123456789AB", false, {}, {}},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because some of the names run to thousands.
    SCOPED_TRACE(c.symbol.substr(0, 40));
    // The same name is walked twice, alone in its table each time, so that the section index is
    // the one difference between the two results.
    const Walked own = Walk({{kKeySection, c.symbol}});
    const Walked import = Walk({{SHN_UNDEF, c.symbol}});
    EXPECT_FALSE(import.error);
    // Stops the test on a mismatch, since the code below reads the error of a refused name and
    // would otherwise dereference an empty optional.
    ASSERT_EQ(!own.error, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(FaultOf(*own.error), ObjectFault::kNotAKeySymbol);
      EXPECT_TRUE(import.scan.imports.empty());
      continue;
    }
    EXPECT_EQ(own.scan.ownName, c.module);
    EXPECT_EQ(KeyToHexStr(own.scan.ownKey), KeyToHexStr(c.key));
    ASSERT_EQ(import.scan.imports.size(), 1u);
    EXPECT_EQ(import.scan.imports[0].name, c.module);
    EXPECT_EQ(KeyToHexStr(import.scan.imports[0].key), KeyToHexStr(c.key));
  }
}

// Turns the imports back into "name$key" texts, keeping order and duplicates, so that one
// comparison checks names, keys, count and sequence.
std::vector<std::string> Imports(const KeyScanInfo& scan) {
  std::vector<std::string> imports;
  for (const ImportKey& import : scan.imports)
    imports.push_back(import.name + "$" + KeyToHexStr(import.key));
  return imports;
}

struct ClassifyCase {
  std::string what;
  std::vector<Sym> symbols;
  std::string own;  // ownName + "$" + key text, or empty
  std::vector<std::string> imports;
  bool hasInit;
  bool hasTerm;
};

TEST(ClassifySymbols, ClassifiesEachSymbolBySectionAndName) {
  // The marker starts at index 10010, wholly past the 10000 characters that are looked at.
  const std::string longInit = std::string(10010, 'L') + "$_init";
  // A marker counts when its first occurrence from index 1 on ends the name. In "A$_initB$_init"
  // that occurrence is at index 1 and does not end the name, so nothing is set. In "$_initX$_init"
  // the one at index 0 is passed over and the one at index 7 ends the name. The two markers are
  // searched for separately: in "A$_init$_term" the first is misplaced, yet the second counts.
  const std::vector<ClassifyCase> cases = {
      {"nameless section symbol of the key section is skipped",
       {{kKeySection, std::nullopt}, {kText, std::nullopt}},
       "",
       {},
       false,
       false},
      {"own key symbol",
       {{kKeySection, "WholeStr$701FDB7ADB7A"}},
       "WholeStr$701FDB7ADB7A",
       {},
       false,
       false},
      {"undefined key symbols are imports in table order, duplicates kept",
       {{SHN_UNDEF, "SystemRTS$058B4E504E50"},
        {SHN_UNDEF, "Str2$0001AAAAAAAA"},
        {SHN_UNDEF, "SystemRTS$058B4E504E50"}},
       "",
       {"SystemRTS$058B4E504E50", "Str2$0001AAAAAAAA", "SystemRTS$058B4E504E50"},
       false,
       false},
      {"undefined ordinary references are ignored",
       {{SHN_UNDEF, "SystemRTS$SaveRegs"}, {SHN_UNDEF, "Foo$0123456789ab"}, {SHN_UNDEF, ""}},
       "",
       {},
       false,
       false},
      {"a procedure named like a key is taken as an import",
       {{SHN_UNDEF, "Foo$DEADBEEF0000"}},
       "",
       {"Foo$DEADBEEF0000"},
       false,
       false},
      {"a key-shaped name defined in code is no key",
       {{kText, "Foo$0123456789AB"}},
       "",
       {},
       false,
       false},
      {"initialisation marker in code", {{kText, "Str2$_init"}}, "", {}, true, false},
      {"termination marker in code", {{kText, "Str2$_term"}}, "", {}, false, true},
      {"both markers", {{kText, "M$_init"}, {kText, "M$_term"}}, "", {}, true, true},
      {"a marker counts up to the name's first character 0",
       {{kText, std::string("M$_init\0tail", 12)}, {kText, std::string("M$_te\0rm", 8)}},
       "",
       {},
       true,
       false},
      {"marker on a reserved section index", {{kAbs, "M$_init"}}, "", {}, true, false},
      {"undefined marker sets nothing", {{SHN_UNDEF, "Str2$_init"}}, "", {}, false, false},
      {"marker not at the end",
       {{kText, "Str2$_initX"}, {kText, "Str2$_termX"}},
       "",
       {},
       false,
       false},
      {"the marker alone is too short",
       {{kText, "$_init"}, {kText, "$_term"}},
       "",
       {},
       false,
       false},
      {"shortest marked name", {{kText, "X$_init"}}, "", {}, true, false},
      {"only the first occurrence from index 1 counts",
       {{kText, "A$_initB$_init"}},
       "",
       {},
       false,
       false},
      {"an occurrence at index 0 is not looked at",
       {{kText, "$_initX$_init"}},
       "",
       {},
       true,
       false},
      {"a misplaced init marker lets the term marker count",
       {{kText, "A$_init$_term"}},
       "",
       {},
       false,
       true},
      {"a marker beyond the first 10000 characters is not seen",
       {{kText, longInit}},
       "",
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
       {"SystemRTS$058B4E504E50"},
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked walked = Walk(c.symbols);
    // None of these tables may stop the walk, not even those with a nameless symbol in the key
    // section.
    EXPECT_FALSE(walked.error);
    const KeyScanInfo& scan = walked.scan;
    // Without an own key the expected text is empty, so the key digits are left out rather than
    // compared.
    EXPECT_EQ(scan.ownName.empty() ? "" : scan.ownName + "$" + KeyToHexStr(scan.ownKey), c.own);
    EXPECT_EQ(Imports(scan), c.imports);
    EXPECT_EQ(scan.hasInit, c.hasInit);
    EXPECT_EQ(scan.hasTerm, c.hasTerm);
  }
}

TEST(ClassifySymbols, SymbolOfTheKeySectionThatIsNoKeyIsAFailureOfTheFile) {
  // The empty name here is not the same as having no name: std::nullopt in the table above is
  // skipped, while "" in the key section is refused.
  for (const std::string name : {"SystemRTS$SaveRegs", "Foo$0123456789ab", "", "Foo"}) {
    SCOPED_TRACE(name);
    // The undefined symbol is a valid key and would be recorded as an import if the walk went on,
    // so an empty import list shows that it stopped at the first symbol.
    const Walked walked = Walk({{kKeySection, name}, {SHN_UNDEF, "SystemRTS$058B4E504E50"}});
    ASSERT_TRUE(walked.error) << "the walk stops";
    EXPECT_EQ(FaultOf(*walked.error), ObjectFault::kNotAKeySymbol);
    EXPECT_EQ(walked.error->file, "K.o");
    // The quotes are part of the search text, so that even for the empty name the message must
    // contain a pair of them.
    EXPECT_NE(walked.error->message.find("\"" + name + "\""), std::string::npos);
    EXPECT_TRUE(walked.scan.ownSymbol.empty());
    EXPECT_TRUE(walked.scan.imports.empty()) << "no symbol after it is looked at";
  }
}

// The own key symbol is the one key symbol of the key section: a second
// one, of another key of the module or of another module (the objects of
// two modules made into one file), stops the walk naming both. A second
// symbol that is no key symbol is refused as such.
TEST(ClassifySymbols, SecondSymbolOfTheKeySectionIsAFailureOfTheFile) {
  struct Case {
    std::string what;
    std::string second;
    ObjectFault fault;
  };
  const std::string own = "Counter$0000000000C1";
  // Repeating the identical symbol is a failure too, unlike a repeated import, which is kept as a
  // duplicate.
  const std::vector<Case> cases = {
      {"another key of the module", "Counter$0000000000C2", ObjectFault::kSecondKeySymbol},
      {"the same key symbol again", own, ObjectFault::kSecondKeySymbol},
      {"another module's key symbol", "Out$0000000000D1", ObjectFault::kSecondKeySymbol},
      {"no key symbol", "Out$Proc", ObjectFault::kNotAKeySymbol},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The import stands between the two key symbols, so that it has been collected by the time the
    // second one stops the walk.
    const Walked walked =
        Walk({{kKeySection, own}, {SHN_UNDEF, "SystemRTS$058B4E504E50"}, {kKeySection, c.second}});
    ASSERT_TRUE(walked.error) << "the walk stops";
    const Error& error = *walked.error;
    const KeyScanInfo& scan = walked.scan;
    EXPECT_EQ(FaultOf(error), c.fault);
    EXPECT_NE(error.message.find("\"" + c.second + "\""), std::string::npos) << error.message;
    // Only the fault about a second key concerns both symbols; for a name that is no key the
    // message need not mention the first.
    if (c.fault == ObjectFault::kSecondKeySymbol) {
      EXPECT_NE(error.message.find("\"" + own + "\""), std::string::npos) << error.message;
    }
    // The failing symbol must not overwrite the key already recorded, neither its name and digits
    // nor the whole symbol text.
    EXPECT_EQ(scan.ownName + "$" + KeyToHexStr(scan.ownKey), own) << "the first one is kept";
    EXPECT_EQ(scan.ownSymbol, own);
    EXPECT_EQ(Imports(scan), std::vector<std::string>{"SystemRTS$058B4E504E50"});
  }
}

}  // namespace
}  // namespace quarvel
