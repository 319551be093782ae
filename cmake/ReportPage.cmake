# Makes the C++ source of the report page (cmake -P): the page of
# src/query/report/page.html with its styles, its scripts, the tree layout
# library and the library's licence put in place, cut around the content of
# the data element and at the place of the changes into kReportHead,
# kReportMiddle and kReportTail, each an array of the page's bytes. Inputs: PAGE_DIR, LAYOUT_JS, LAYOUT_LICENSE, OUTPUT.
foreach(var PAGE_DIR LAYOUT_JS LAYOUT_LICENSE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ReportPage.cmake needs ${var}")
  endif()
endforeach()

file(READ ${PAGE_DIR}/page.html page)
file(READ ${PAGE_DIR}/report.css style)
file(READ ${PAGE_DIR}/report.js script)
file(READ ${LAYOUT_JS} layout)
file(READ ${LAYOUT_LICENSE} license)

# Inside a script or style element, these would end it or begin a comment
# that the HTML parser treats apart.
foreach(part style script layout)
  string(TOLOWER "${${part}}" lower)
  foreach(bad "</script" "</style" "<!--")
    string(FIND "${lower}" "${bad}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the report page's ${part} holds ${bad}, which would end its element")
    endif()
  endforeach()
endforeach()
# The licence is shown as text.
string(REPLACE "&" "&amp;" license "${license}")
string(REPLACE "<" "&lt;" license "${license}")
string(REPLACE ">" "&gt;" license "${license}")

# @ is replaced in one pass each, so that none of the texts put in is read
# as another marker.
string(REPLACE "@REPORT_LAYOUT_LICENSE@" "${license}" page "${page}")
string(REPLACE "@REPORT_STYLE@" "${style}" page "${page}")
string(REPLACE "@REPORT_LAYOUT@" "${layout}" page "${page}")
string(REPLACE "@REPORT_SCRIPT@" "${script}" page "${page}")

# The page is cut at the content of the program's data element and at
# the place of the element of the changes (report --compare), which the
# report writes whole when it has one. The pieces are variables, not a
# list: the page holds semicolons.
set(rest "${page}")
foreach(marker @REPORT_DATA@ @REPORT_CHANGES@)
  string(FIND "${rest}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE_DIR}/page.html has no ${marker}, or it comes out of order")
  endif()
  string(SUBSTRING "${rest}" 0 ${at} piece)
  if(DEFINED head)
    set(middle "${piece}")
  else()
    set(head "${piece}")
  endif()
  string(LENGTH "${marker}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endforeach()
set(tail "${rest}")

# A text as the initialiser of a char array: its bytes in hexadecimal.
function(byte_array text var)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']*',){24})" "\\1\n" bytes "${bytes}")
  string(LENGTH "${text}" size)
  set(${var} "${bytes}" PARENT_SCOPE)
  set(${var}_size ${size} PARENT_SCOPE)
endfunction()
byte_array("${head}" head_bytes)
byte_array("${middle}" middle_bytes)
byte_array("${tail}" tail_bytes)

file(WRITE ${OUTPUT} "// Made by cmake/ReportPage.cmake from src/query/report/; do not edit.
#include \"query/ReportPage.h\"

namespace quarvel::query {
namespace {

constexpr char kHead[] = {
${head_bytes}};
constexpr char kMiddle[] = {
${middle_bytes}};
constexpr char kTail[] = {
${tail_bytes}};

}  // namespace

const std::string_view kReportHead(kHead, ${head_bytes_size});
const std::string_view kReportMiddle(kMiddle, ${middle_bytes_size});
const std::string_view kReportTail(kTail, ${tail_bytes_size});

}  // namespace quarvel::query
")
