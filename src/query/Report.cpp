#include "query/Report.h"

#include <algorithm>

#include "query/ReportPage.h"

namespace quarvel::query {

namespace {

constexpr std::string_view kLessThan = "\\u003c";

// Appends json to text with every '<' as kLessThan, in as many pieces as
// there are '<'.
void AppendScriptSafe(std::string& text, std::string_view json) {
  for (std::size_t at = 0; at < json.size();) {
    const std::size_t next = std::min(json.find('<', at), json.size());
    text.append(json, at, next - at);
    if (next == json.size()) break;
    text += kLessThan;
    at = next + 1;
  }
}

std::size_t ScriptSafeSize(std::string_view json) {
  const auto count = static_cast<std::size_t>(std::count(json.begin(), json.end(), '<'));
  return json.size() + count * (kLessThan.size() - 1);
}

}  // namespace

std::string ScriptSafeJson(std::string_view json) {
  std::string text;
  text.reserve(ScriptSafeSize(json));
  AppendScriptSafe(text, json);
  return text;
}

// The page is made in one buffer of its size, the escaped documents written
// straight into it: a large program's page costs one copy of its json text.
std::string ReportText(std::string_view json, std::string_view changes) {
  constexpr std::string_view kChangesStart =
      R"(<script type="application/json" id="quarvel-changes">)";
  constexpr std::string_view kChangesEnd = "</script>";
  std::string page;
  const std::size_t changesSize =
      changes.empty() ? 0 : kChangesStart.size() + ScriptSafeSize(changes) + kChangesEnd.size();
  page.reserve(kReportHead.size() + ScriptSafeSize(json) + kReportMiddle.size() + changesSize +
               kReportTail.size());
  page += kReportHead;
  AppendScriptSafe(page, json);
  page += kReportMiddle;
  if (!changes.empty()) {
    page += kChangesStart;
    AppendScriptSafe(page, changes);
    page += kChangesEnd;
  }
  page += kReportTail;
  return page;
}

}  // namespace quarvel::query
