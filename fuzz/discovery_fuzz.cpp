// Fuzz target for discovery on object files as the link reads them. The
// input holds up to four object files, separated by kSeparator; they are
// written as Fuzz.o, A.o, B.o and C.o into a scratch object directory (the
// first also as SystemRTS.o, the first root of every program), and the real
// FindProgram walks from the roots SystemRTS and Fuzz through whatever they
// import, going on past missing modules and stopping at them, with an
// observer.
//
// Every end is a value: a malformed file is a problem whose message names
// the file, never a stop inside the walk (which would escape as an
// exception and abort). The modules must be what the walk reports: each
// module entered once is found once unless the walk stopped, and every
// import of a found module names a found module or one reported missing.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Require.h"
#include "objinfo/FindProgram.h"
#include "objinfo/ObjectFault.h"
#include "support/Overloaded.h"

namespace {

using namespace quarvel;

using fuzz::Require;

constexpr std::string_view kSeparator = "\n--quarvel-fuzz-next-file--\n";
constexpr std::string_view kModules[] = {"Fuzz", "A", "B", "C"};
constexpr std::string_view kRuntime = "SystemRTS";

// A scratch directory for the run, removed with it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-fuzz-XXXXXX");
    Require(mkdtemp(pattern.data()) != nullptr, "a scratch directory");
    path_ = pattern + "/";
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // The directory, ending in "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The object directory of the walk.
const std::string& ObjectDirectory() {
  static const ScratchDirectory dir;
  return dir.path();
}

// Writes the files of the input, removing those of an earlier input that
// this one does not have.
void WriteObjects(std::string_view input) {
  for (const std::string_view module : kModules) {
    std::vector<std::string> files{ObjectDirectory() + std::string(module) + ".o"};
    if (module == kModules[0]) files.push_back(ObjectDirectory() + std::string(kRuntime) + ".o");
    const std::size_t end = input.find(kSeparator);
    for (const std::string& file : files) {
      if (input.empty() && end == std::string_view::npos) {
        std::filesystem::remove(file);
        continue;
      }
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << input.substr(0, end);
      Require(static_cast<bool>(out.flush()), "the object file is written");
    }
    input =
        end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
  }
}

// Where a problem's message must name the file.
bool NamesTheFile(const MalformedObject& problem) {
  const MalformedWording wording = Wording(problem);
  if (!wording.note.empty()) return wording.note.starts_with(problem.fileName + ": ");
  return wording.headline.starts_with(problem.fileName);
}

class Checker : public ProgramObserver {
 public:
  void Entered(const FoundProgram& found, const FoundModule& module) override {
    Require(!found.Name(module).empty(), "an entered module has a name");
    ++entered;
  }
  void Met(const FoundProgram&, const Problem& problem, std::span<const FoundModule>) override {
    std::visit(Overloaded{
                   [](const MalformedObject& p) {
                     Require(NamesTheFile(p), "a malformed file is named in its message");
                     Require(FaultOf(p.error) != ObjectFault::kNone, "a refusal is numbered");
                   },
                   [](const MissingObject& p) {
                     Require(!p.fileName.empty(), "a missing object names its file");
                   },
                   [](const auto&) {},
               },
               problem);
  }
  std::size_t entered = 0;
};

// Every import of a found module names a found module or a missing one.
void CheckImports(const FoundProgram& found) {
  std::vector<std::string_view> missing;
  for (const Problem& problem : found.problems) {
    if (const auto* p = std::get_if<MissingObject>(&problem)) missing.push_back(p->module);
  }
  for (const FoundImport& import : found.imports) {
    Require(found.ModuleOf(import) != nullptr ||
                std::find(missing.begin(), missing.end(), found.Name(import)) != missing.end(),
            "an import names a found module or a missing one");
  }
}

void Walk(ProgramSearch::Missing missing) {
  Checker checker;
  const FoundProgram found = FindProgram({.program = std::string(kModules[0]),
                                          .directories = {ObjectDirectory()},
                                          .missing = missing,
                                          .observer = &checker});
  if (found.stopped) return;
  Require(found.modules.size() == checker.entered, "each entered module is found");
  CheckImports(found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteObjects(std::string_view(reinterpret_cast<const char*>(data), size));
  Walk(ProgramSearch::Missing::GoOn);
  Walk(ProgramSearch::Missing::Stop);
  return 0;
}
