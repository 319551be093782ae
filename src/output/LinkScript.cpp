#include "output/LinkScript.h"

#include <cctype>
#include <ostream>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {
namespace {

constexpr unsigned kItemsPerLine = 5;

// Characters that ld reads as part of an unquoted file name, and those
// that may begin one.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("_$./\\~+-:=[]").find(c) != std::string_view::npos;
}
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) ||
         std::string_view("_$./\\~").find(c) != std::string_view::npos;
}

// True when ld's script lexer reads item, unquoted, as exactly this one
// file name (a library's "-l" form included).
bool ReadsAsOneName(std::string_view item, LinkItemKind kind) {
  if (item.empty() || item == "AS_NEEDED") return false;
  const bool libraryForm = kind == LinkItemKind::Library &&
                           (item.front() == '=' || (item.starts_with("-l") && item.size() > 2));
  if (!libraryForm && !IsNameStart(item.front())) return false;
  for (const char c : item)
    if (!IsNameChar(c)) return false;
  return true;
}

Expected<void> WriteItem(OutputFile& file, std::string_view item, LinkItemKind kind) {
  Expected<std::string> written = LinkScriptItem(item, kind);
  if (!written) return written.error();
  file.Write(*written);
  return {};
}

}  // namespace

Expected<void> OpenLnkFile(OutputFile& file, std::ostream& err, const LinkPaths& paths) {
  Expected<void> opened = file.Open(paths.linkScript);
  if (!opened) err << opened.error().Text() << '\n';
  return opened;
}

Expected<std::string> LinkScriptItem(std::string_view item, LinkItemKind kind) {
  std::string name(item);
  if (kind == LinkItemKind::Object && (item.starts_with("=") || item.starts_with("$SYSROOT")))
    name.insert(0, "./");
  if (ReadsAsOneName(name, kind)) return name;
  if (name.find('"') != std::string::npos) {
    return Error{name,
                 ConstructName("Can't name a file with a double quote in the link script: ", name)};
  }
  return ConstructName("\"", name, "\"");
}

Expected<void> DoLnkFile(OutputFile& chan, const FoundProgram& found, const LinkPaths& paths,
                         std::span<const std::string> libraries) {
  chan.Write("INPUT(");
  if (auto written = WriteItem(chan, paths.startupObject, LinkItemKind::Object); !written)
    return written;
  unsigned count = 1;
  for (const FoundModule& module : found.modules) {
    chan.Write(count % kItemsPerLine == 0 ? ")\nINPUT(" : " ");
    // The module's own name: the file of another spelling that held it is
    // not the one the link names.
    auto written = WriteItem(
        chan, ConstructName(found.directories[module.directory], found.Name(module), ".o"),
        LinkItemKind::Object);
    if (!written) return written;
    ++count;
  }
  chan.Write(")\n");
  for (const std::string& library : libraries) {
    chan.Write("INPUT(");
    if (auto written = WriteItem(chan, library, LinkItemKind::Library); !written) return written;
    chan.Write(")\n");
  }
  chan.Line("SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}");
  return {};
}

}  // namespace output
}  // namespace quarvel
