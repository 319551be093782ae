// The host side of the AmigaOS services: assigns, file tests, path
// resolution, program name and process identifier. Every AmigaOS-specific
// decision of the POSIX build is made here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::host {

// Remembers argv[0] for the program name and the "PROGDIR:" fallback.
void SetArgv0(const char* argv0);

// Replaces a leading assign ("SDK:gcc/bin/", "M2Lv3:", "PROGDIR:", letter
// case ignored) with its host directory prefix; other names are returned
// unchanged. "T:" is not resolved here: it can be refused, so its users call
// TempDir and handle the refusal.
std::string ResolveAssign(std::string_view amigaPath);

// A path typed on the command line: a leading "M2Lv3:", "T:" or "PROGDIR:"
// (letter case ignored) becomes the assign's host directory, as the program
// itself resolves it ("T:" unchecked: the link sequence checks it before it
// writes anything); any other name, another device name included, is
// returned unchanged.
std::string ResolveTypedPath(std::string_view typed);

// Host values of the assigns (each ends in "/" unless empty).
std::string ToolPrefix();     // "SDK:gcc/bin/"
std::string M2LibDir();       // "M2Lv3:"
std::string ProgramDir();     // "PROGDIR:"
// "T:" as a path, unchecked: quarvel-<uid>/ in TMPDIR (or /tmp).
std::string TempDirPath();
// "T:": the private per-user temporary directory, created when missing.
// Empty with reason set when it is missing and cannot be made, or is refused.
std::string TempDir(std::string* reason = nullptr);

// The existence test of the object-file search: the path exists (file or
// directory) and may be read.
bool IsReadable(const std::string& path);

// The absolute path of an existing file or directory; empty on failure.
std::string FullPath(const std::string& path);

}  // namespace quarvel::host

namespace quarvel {

// The full path of an existing file or directory named by an AmigaDOS name
// (an assign resolved, the empty name being the current directory); result
// empty on failure.
void AbsoluteFileSpec(std::string_view name, std::string& result);

}  // namespace quarvel

namespace quarvel::host {

std::string ProgramName();  // basename of argv[0]
long ProcessId();

}  // namespace quarvel::host
