#include "query/DotRun.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "platform/FileBytes.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"
#include "platform/Process.h"

namespace quarvel::query {
namespace {

// Paths removed when the scope that made them ends, however it ends (a
// failure, an interrupt): the temporary files of one run of dot.
class RemovedAtEnd {
 public:
  RemovedAtEnd() = default;
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

  // A new temporary for stem holding text, named so that a later run can
  // remove it should this one be killed, removed at the end.
  Expected<std::string> Add(const std::string& stem, std::string_view text) {
    Expected<std::string> made = CreateTemporary(stem, text);
    if (made) paths_.push_back(*made);
    return made;
  }

 private:
  std::vector<std::string> paths_;
};

// The text of the file at path.
Expected<std::string> TextOf(const std::string& path) {
  const auto bytes = FileBytes::Read(path, std::numeric_limits<std::uint64_t>::max(), "");
  if (!bytes) return bytes.error();
  const std::span<const std::byte> data = bytes->bytes();
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// What dot wrote to its error file, with each of the temporary names
// replaced by the name the user knows; empty when there is no file (dot
// did not start, and said nothing).
std::string DotMessages(const std::string& said,
                        std::initializer_list<std::string_view> temporaries,
                        std::string_view shown) {
  Expected<std::string> text = TextOf(said);
  if (!text) {
    ConsumeError(text);
    return {};
  }
  for (const std::string_view name : temporaries) {
    if (name.empty()) continue;
    for (auto at = text->find(name); at != std::string::npos;
         at = text->find(name, at + shown.size()))
      text->replace(at, name.size(), shown);
  }
  return std::move(*text);
}

// The error of a step, or the interrupt error once the run was interrupted.
Error Failed(Error error) {
  if (platform::Interrupted()) return InterruptError();
  return error;
}

}  // namespace

DotRun RunDot(std::string_view dot, const std::string& tempDir, std::string_view searchPath,
              bool toStandardOutput, std::string_view shown) {
  DotRun result{{}, std::string()};
  RemovedAtEnd temporaries;
  const std::string stem = tempDir + "graph-";
  const Expected<std::string> source = temporaries.Add(stem + "dot", dot);
  if (!source) {
    result.svg = Failed(source.error());
    return result;
  }
  std::vector<std::string> arguments{"-Tsvg", *source};
  std::string rendered;
  if (!toStandardOutput) {
    const Expected<std::string> made = temporaries.Add(stem + "svg", {});
    if (!made) {
      result.svg = Failed(made.error());
      return result;
    }
    rendered = *made;
    arguments.insert(arguments.end(), {"-o", rendered});
  }
  const Expected<std::string> said = temporaries.Add(stem + "err", {});
  if (!said) {
    result.svg = Failed(said.error());
    return result;
  }
  const Expected<platform::ProgramEnd> run =
      platform::RunProgram("dot", arguments, searchPath, *said);
  result.said = DotMessages(*said, {*source, rendered}, shown);
  if (platform::Interrupted()) {
    if (!run) ConsumeError(run);
    result.svg = InterruptError();
    return result;
  }
  if (!run) {
    // The advice to install it only when there is no dot to run: a full
    // disk or a dot that may not be executed needs another fix.
    result.svg = Error{
        {},
        "cannot run dot (" + run.error().message + ")" +
            (run.error().errnum == ENOENT ? ": install Graphviz, Debian package graphviz" : "")};
    return result;
  }
  if (!run->Succeeded()) {
    result.svg = Error{{}, "dot could not render the graph"};
    return result;
  }
  if (!toStandardOutput) result.svg = TextOf(rendered);
  return result;
}

}  // namespace quarvel::query
