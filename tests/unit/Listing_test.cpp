#include "driver/Listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

// A module of found with its imports, named as the object file names them.
const FoundModule& Add(FoundProgram& found, std::string_view name, ModKey key,
                       const std::vector<std::pair<std::string_view, ModKey>>& imports) {
  FoundModule module{.name = found.Intern(name),
                     .key = key,
                     .firstImport = static_cast<std::uint32_t>(found.imports.size()),
                     .importCount = static_cast<std::uint32_t>(imports.size())};
  for (const auto& [imported, expected] : imports)
    found.imports.push_back({found.Intern(imported), expected});
  found.Append(module);
  return found.modules.back();
}

TEST(Listing, PlainListingIsTheNameAlone) {
  std::ostringstream out;
  Context ctx(out, out);
  FoundProgram found;
  found.modules.reserve(1);
  ListModule(ctx, found, Add(found, "Storage", NullKey, {{"SystemRTS", NullKey}}), false);
  EXPECT_EQ(out.str(), "Storage\n");
}

TEST(Listing, VerbosePlusShowsKeysImportsAndNoImports) {
  std::ostringstream out;
  Context ctx(out, out);
  FoundProgram found;
  found.modules.reserve(2);
  ListModule(ctx, found,
             Add(found, "Hello", ModKey{{0x1234, 0x5678, 0x5678}},
                 {{"SystemRTS", ModKey{{0x058B, 0x4E50, 0x4E50}}}, {"", NullKey}}),
             true);
  ListModule(ctx, found, Add(found, "SystemRTS", NullKey, {}), true);
  EXPECT_EQ(out.str(),
            "\nHello  123456785678\n"
            "   SystemRTS  058B4E504E50\n"
            "   \"\"  000000000000\n"
            "\nSystemRTS  000000000000\n"
            "   <No Imports>\n");
}

}  // namespace
}  // namespace quarvel
