// The forms every command-line program on this host answers: --help (or
// -h) and --version (or -V, or the template's own -version), each as the
// only word. No module name begins with "-", so none changes what a link's
// command line means.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace driver {

// The text to print for a command line that is one of those forms alone;
// none for any other command line.
std::optional<std::string> GnuFormAnswer(int argc, const char* const* argv);

// The text of --version: the banner and this build's version.
std::string VersionText();

// The usage text of --help.
std::string_view QuarvelUsage();

}  // namespace driver
}  // namespace quarvel
