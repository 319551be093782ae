#include "query/Report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace quarvel::query {
namespace {

// In valid JSON a less-than sign occurs only inside strings, where the escape stands for the same
// character, so replacing each one leaves the parsed value unchanged.
TEST(ScriptSafeJson, WritesEveryLessThanAsItsJsonEscape) {
  const struct {
    std::string_view json;
    std::string_view safe;
  } cases[] = {
      {R"({"name":"Plain"})", R"({"name":"Plain"})"},
      {R"(["</script>"])", R"(["\u003c/script>"])"},
      {R"(["<!--","-->"])", R"(["\u003c!--","-->"])"},
      {R"(["<<",""])", R"(["\u003c\u003c",""])"},
      {"\"<\"", "\"\\u003c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.safe, ScriptSafeJson(c.json)) << c.json;
}

// Names of any bytes, written as json writes them (bytes that are no UTF-8
// as U+FFFD), read back the same after the escape, and the text can end no
// script element.
TEST(ScriptSafeJson, NamesOfAnyBytesReadBackTheSame) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  const std::string_view tricky[] = {"<", "/", "!", "-", "\\", "\"", "s", ">"};
  for (int round = 0; round < 2000; ++round) {
    std::string name;
    for (int i = length(random); i > 0; --i) {
      const int b = byte(random);
      // Half of the draws pick one of the eight characters above, 16 values for each; the others
      // are bytes from 128 to 255, which on their own seldom form valid UTF-8.
      if (b < 128) {
        name += tricky[static_cast<std::size_t>(b) % std::size(tricky)];
      } else {
        name += static_cast<char>(b);
      }
    }
    const std::string json = nlohmann::json{{"name", name}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string safe = ScriptSafeJson(json);
    EXPECT_EQ(nlohmann::json::parse(json), nlohmann::json::parse(safe)) << json;
    EXPECT_EQ(safe.find('<'), std::string::npos) << safe;
  }
}

TEST(ReportText, HoldsTheDocumentOnceInItsDataElement) {
  const std::string json = R"({"format":4,"program":"<P>"})";
  const std::string page = ReportText(json);
  const std::string element = R"(<script type="application/json" id="quarvel-program">)";
  const std::size_t at = page.find(element);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(page.find(element, at + 1), std::string::npos);
  // The 9 is the length of the closing tag, so the tag has to follow the escaped document
  // directly.
  EXPECT_EQ(page.substr(at + element.size(), ScriptSafeJson(json).size() + 9),
            ScriptSafeJson(json) + "</script>");
}

// The changes of report --compare stand in their own element after the
// program's, escaped as it is; a page without them has no such element.
TEST(ReportText, HoldsTheChangesInTheirOwnElementOnlyWhenGiven) {
  const std::string json = R"({"format":4,"program":"P"})";
  const std::string changes = R"({"format":1,"modules":[{"name":"</script><b>"}]})";
  const std::string element = R"(<script type="application/json" id="quarvel-changes">)";
  EXPECT_EQ(ReportText(json).find(element), std::string::npos);
  const std::string page = ReportText(json, changes);
  const std::size_t at = page.find(element);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(page.find(element, at + 1), std::string::npos);
  EXPECT_LT(page.find(R"(id="quarvel-program">)"), at);
  EXPECT_EQ(page.substr(at + element.size(), ScriptSafeJson(changes).size() + 9),
            ScriptSafeJson(changes) + "</script>");
  EXPECT_EQ(page.size(),
            ReportText(json).size() + element.size() + ScriptSafeJson(changes).size() + 9);
}

}  // namespace
}  // namespace quarvel::query
