// report: the program as one self-contained HTML page that a browser opens
// from a file, with no server and no network. The page carries the json
// document as its data and works out every view from it, so that the page
// and the command line tell the same program; with --compare, the diff's
// document too, which the page shows as it stands.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::query {

// The json text as the content of an HTML script element: every '<' is
// written as the JSON escape "\u003c", which JSON.parse reads back as '<'.
// Outside strings a JSON text holds no '<', so no name can end the element
// ("</script") or open a comment ("<!--") in it.
std::string ScriptSafeJson(std::string_view json);

// The page of the program whose json document is json: the page's code,
// styles and the tree layout library it embeds, with json in the element
// <script type="application/json" id="quarvel-program">. With changes, the
// diff --json document of an older state against this program, the page
// holds it in <script type="application/json" id="quarvel-changes"> and
// shows it as its changes view; without, the page has no such element.
std::string ReportText(std::string_view json, std::string_view changes = {});

}  // namespace quarvel::query
