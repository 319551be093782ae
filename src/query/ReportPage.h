// The text of the report page around its data: the build makes it from the
// files of src/query/report/ and the tree layout library (ReportPage.cmake).
#pragma once

#include <string_view>

namespace quarvel::query {

// Everything up to the content of the program's data element; from its end
// to the place of the element of the changes, when the page has one; and
// everything after that.
extern const std::string_view kReportHead;
extern const std::string_view kReportMiddle;
extern const std::string_view kReportTail;

}  // namespace quarvel::query
