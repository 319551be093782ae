/*
 * Checks the lines ListModule writes for one found module, in the plain form and in the detailed
 * form with keys and imports. Each test builds a small program with AddFound and passes the module
 * straight on to ListModule.
 */
#include "driver/Listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "FoundFixture.h"

namespace quarvel {
namespace {

using test::AddFound;

TEST(Listing, PlainListingIsTheNameAlone) {
  std::ostringstream out;
  Context ctx(out, out);
  FoundProgram found;
  // Space is set aside first so that adding modules does not reallocate the vector that holds
  // them.
  found.modules.reserve(1);
  ListModule(ctx, found, AddFound(found, {.name = "Storage", .imports = {{"SystemRTS"}}}), false);
  EXPECT_EQ(out.str(), "Storage\n");
}

TEST(Listing, VerbosePlusShowsKeysImportsAndNoImports) {
  std::ostringstream out;
  Context ctx(out, out);
  FoundProgram found;
  found.modules.reserve(2);
  // An import with an empty name is shown as a pair of quotation marks, and a key that was not
  // given as twelve zeros.
  ListModule(ctx, found,
             AddFound(found, {.name = "Hello",
                              .key = ModKey{{0x1234, 0x5678, 0x5678}},
                              .imports = {{"SystemRTS", ModKey{{0x058B, 0x4E50, 0x4E50}}}, {""}}}),
             true);
  ListModule(ctx, found, AddFound(found, {.name = "SystemRTS"}), true);
  EXPECT_EQ(out.str(),
            "\nHello  123456785678\n"
            "   SystemRTS  058B4E504E50\n"
            "   \"\"  000000000000\n"
            "\nSystemRTS  000000000000\n"
            "   <No Imports>\n");
}

}  // namespace
}  // namespace quarvel
