#include "output/LinkScript.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/OutputFile.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace output {
namespace {

constexpr unsigned kItemsPerLine = 5;
constexpr std::string_view kInput = "INPUT(";

// What ld's script lexer makes of each byte outside quotes: a character of
// an unquoted file name, and one that may begin it (ASCII letters and
// digits and a few marks; every byte from 0x80 up is neither).
constexpr std::uint8_t kNameChar = 1;
constexpr std::uint8_t kNameStart = 2;
constexpr std::array<std::uint8_t, 256> kNameClass = [] {
  std::array<std::uint8_t, 256> table{};
  const auto mark = [&table](std::string_view chars, std::uint8_t cls) {
    for (const char c : chars) table[static_cast<unsigned char>(c)] |= cls;
  };
  mark("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$./\\~", kNameChar | kNameStart);
  mark("0123456789+-:=[]", kNameChar);
  return table;
}();

bool IsNameStart(char c) { return (kNameClass[static_cast<unsigned char>(c)] & kNameStart) != 0; }

bool AllNameChars(std::string_view text) {
  for (const char c : text)
    if ((kNameClass[static_cast<unsigned char>(c)] & kNameChar) == 0) return false;
  return true;
}

// True when ld's script lexer reads item, unquoted, as exactly this one
// file name (a library's "-l" form included). Its first known characters
// are name characters already.
bool ReadsAsOneName(std::string_view item, LinkItemKind kind, std::size_t known) {
  if (item.empty() || item == "AS_NEEDED") return false;
  const bool libraryForm = kind == LinkItemKind::Library &&
                           (item.front() == '=' || (item.starts_with("-l") && item.size() > 2));
  if (!libraryForm && !IsNameStart(item.front())) return false;
  return AllNameChars(item.substr(known));
}

// How an item is written: what goes in front of it, and whether the whole
// is in double quotes.
struct ItemForm {
  std::string_view prefix;
  bool quoted = false;
};

// The form of item, or the error of a name that cannot be written. Its
// first known characters are name characters already.
Expected<ItemForm> FormOf(std::string_view item, LinkItemKind kind, std::size_t known) {
  const bool underSysroot =
      kind == LinkItemKind::Object && (item.starts_with("=") || item.starts_with("$SYSROOT"));
  const std::string_view prefix = underSysroot ? "./" : "";
  // Behind "./" the name begins with a character that may begin one and is
  // no keyword, so it reads as one name when every character of item does.
  if (underSysroot ? AllNameChars(item.substr(known)) : ReadsAsOneName(item, kind, known))
    return ItemForm{prefix};
  if (item.find('"') != std::string_view::npos) {
    const std::string name = ConstructName(prefix, item);
    return Error{name,
                 ConstructName("Can't name a file with a double quote in the link script: ", name)};
  }
  return ItemForm{prefix, true};
}

// Writes the item that text holds from at on as the link script must see
// it, in place: with what goes in front of it and in quotes when it needs
// them. The first known characters of the item are name characters
// already. The error of a name that cannot be written.
Expected<void> SpellItemAt(std::string& text, std::size_t at, LinkItemKind kind,
                           std::size_t known = 0) {
  const Expected<ItemForm> form = FormOf(std::string_view(text).substr(at), kind, known);
  if (!form) return form.error();
  if (form->quoted) {
    text.insert(at, "\"").insert(at + 1, form->prefix).push_back('"');
  } else if (!form->prefix.empty()) {
    text.insert(at, form->prefix);
  }
  return {};
}

}  // namespace

Expected<std::string> LinkScriptItem(std::string_view item, LinkItemKind kind) {
  std::string written(item);
  if (auto spelled = SpellItemAt(written, 0, kind); !spelled) return spelled.error();
  return written;
}

namespace {

// Each line is made in one buffer and written at once: its items are
// joined in place there, with no text made for each module.
Expected<void> DoLnkFile(OutputFile& chan, const FoundProgram& found, const LinkPaths& paths,
                         std::span<const std::string> libraries) {
  std::string line(kInput);
  line.append(paths.startupObject);
  if (auto spelled = SpellItemAt(line, kInput.size(), LinkItemKind::Object); !spelled)
    return spelled;
  // The characters of an object directory are looked at once, not again
  // in each module's item.
  std::vector<std::size_t> knownChars;
  for (const std::string& directory : found.directories)
    knownChars.push_back(AllNameChars(directory) ? directory.size() : 0);
  unsigned count = 1;
  for (const FoundModule& module : found.modules) {
    if (count % kItemsPerLine == 0) {
      line.append(")\n");
      chan.Write(line);
      line.assign(kInput);
    } else {
      line.push_back(' ');
    }
    // The file that discovery opened and key-checked, as the depfile names
    // it: under the name the module was asked for, also when the file
    // holds a module of another spelling.
    const std::size_t at = line.size();
    line.append(found.directories[module.directory]).append(found.FileName(module)).append(".o");
    const std::size_t known = knownChars[module.directory];
    if (auto spelled = SpellItemAt(line, at, LinkItemKind::Object, known); !spelled) return spelled;
    ++count;
  }
  line.append(")\n");
  chan.Write(line);
  for (const std::string& library : libraries) {
    line.assign(kInput).append(library);
    if (auto spelled = SpellItemAt(line, kInput.size(), LinkItemKind::Library); !spelled)
      return spelled;
    line.append(")\n");
    chan.Write(line);
  }
  chan.Line("SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}");
  return {};
}

// The error numbered as fault.
Error Numbered(Error error, LinkScriptFault fault) {
  Error numbered = NumberedError(std::move(error.file), fault, std::move(error.message));
  numbered.interrupted = error.interrupted;
  return numbered;
}

}  // namespace

Expected<void> WriteLinkScript(const std::string& path, std::ostream& err,
                               const FoundProgram& found, const LinkPaths& paths,
                               std::span<const std::string> libraries) {
  OutputFile file;
  if (Expected<void> opened = file.Open(path); !opened) {
    err << opened.error().Text() << '\n';
    return Numbered(std::move(opened.error()), LinkScriptFault::kOpen);
  }
  if (Expected<void> written = DoLnkFile(file, found, paths, libraries); !written)
    return Numbered(std::move(written.error()), LinkScriptFault::kItem);
  if (Expected<void> closed = file.Close(); !closed)
    return Numbered(std::move(closed.error()), LinkScriptFault::kWrite);
  return {};
}

}  // namespace output
}  // namespace quarvel
