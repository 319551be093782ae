#include "diag/Listing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarvel {
namespace {

TEST(Listing, PlainListingIsTheNameAlone) {
  std::ostringstream out;
  Context ctx(out, out);
  ModuleInfo m;
  m.name = "Storage";
  AddMLName(m.imports, "SystemRTS", NullKey);
  ListModule(ctx, m, m.imports.Header());
  EXPECT_EQ(out.str(), "Storage\n");
}

TEST(Listing, VerbosePlusShowsKeysImportsAndNoImports) {
  std::ostringstream out;
  Context ctx(out, out);
  ctx.settings.VerbosePlus = true;
  ModuleInfo m;
  m.name = "Hello";
  m.key = ModKey{{0x1234, 0x5678, 0x5678}};
  AddMLName(m.imports, "SystemRTS", ModKey{{0x058B, 0x4E50, 0x4E50}});
  AddMLName(m.imports, "", NullKey);
  ResetList(m.imports);
  MLNode* cursor = m.imports.cursor;
  ListModule(ctx, m, m.imports.Header());
  EXPECT_EQ(m.imports.cursor, cursor);
  ModuleInfo lone;
  lone.name = "SystemRTS";
  ListModule(ctx, lone, lone.imports.Header());
  EXPECT_EQ(out.str(),
            "\nHello  123456785678\n"
            "   SystemRTS  058B4E504E50\n"
            "   \"\"  000000000000\n"
            "\nSystemRTS  000000000000\n"
            "   <No Imports>\n");
}

}  // namespace
}  // namespace quarvel
