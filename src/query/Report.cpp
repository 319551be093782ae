#include "query/Report.h"

#include <algorithm>

#include "query/ReportPage.h"

namespace quarvel::query {

std::string ScriptSafeJson(std::string_view json) {
  constexpr std::string_view kLessThan = "\\u003c";
  const auto count = static_cast<std::size_t>(std::count(json.begin(), json.end(), '<'));
  std::string text;
  text.reserve(json.size() + count * (kLessThan.size() - 1));
  for (std::size_t at = 0; at < json.size();) {
    const std::size_t next = std::min(json.find('<', at), json.size());
    text.append(json, at, next - at);
    if (next == json.size()) break;
    text += kLessThan;
    at = next + 1;
  }
  return text;
}

std::string ReportText(std::string_view json) {
  std::string page;
  const std::string data = ScriptSafeJson(json);
  page.reserve(kReportHead.size() + data.size() + kReportTail.size());
  page += kReportHead;
  page += data;
  page += kReportTail;
  return page;
}

}  // namespace quarvel::query
