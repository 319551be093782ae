// Fuzz target for discovery on object files as the link reads them. The
// input holds up to four object files, separated by kSeparator; they are
// written as Fuzz.o, A.o, B.o and C.o into a scratch object directory, and
// the real Discover walks from the root Fuzz through whatever they import,
// going on past missing modules and stopping at them, with an observer.
//
// Every end is a value: a malformed file is a problem whose message names
// the file, never a stop inside the walk (which would escape as an
// exception and abort). The catalogue must be what the walk reports: each
// module entered once is catalogued once unless the walk stopped, every
// catalogued module has read exactly one own key symbol (the count of
// imports that the walk reads is the size of its imports list).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Require.h"
#include "model/Context.h"
#include "objinfo/Discovery.h"
#include "objinfo/ObjectFault.h"
#include "support/Overloaded.h"

namespace {

using namespace quarvel;

using fuzz::Require;

constexpr std::string_view kSeparator = "\n--quarvel-fuzz-next-file--\n";
constexpr std::string_view kModules[] = {"Fuzz", "A", "B", "C"};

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
    const std::string path = ObjectDirectory() + std::string(module) + ".o";
    const std::size_t end = input.find(kSeparator);
    if (input.empty() && end == std::string_view::npos) {
      std::filesystem::remove(path);
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << input.substr(0, end);
    Require(static_cast<bool>(out.flush()), "the object file is written");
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

class Checker : public DiscoveryObserver {
 public:
  void Entered(const ModuleInfo& module) override {
    Require(!module.name.empty(), "an entered module has a name");
    ++entered;
  }
  void Met(const Problem& problem) override {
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

// The walk reads as many imports of a module as its count of key symbols
// less its own says: that count must be the size of its imports list.
void CheckCatalogue(const Catalogue& catalogue) {
  for (const MLNode* node = catalogue.ModuleList.first; node != nullptr; node = node->next()) {
    const ModuleInfo& module = *node->info;
    Require(module.numKeys == module.imports.size() + 1, "one own key symbol per module");
  }
}

void Walk(DiscoveryOptions::Missing missing) {
  std::ostringstream out;
  Context ctx(out, out);
  AddMLName(ctx.settings.ObjDirList, ObjectDirectory(), NullKey);
  Checker checker;
  const Discovery found = quarvel::Discover(ctx, {std::string(kModules[0])}, {missing}, &checker);
  Require(out.str().empty(), "discovery prints nothing");
  if (found.stopped) return;
  Require(ctx.catalogue.EnteredList.empty(), "a finished walk has entered nothing left");
  Require(ctx.catalogue.ModuleList.size() == checker.entered, "each entered module is catalogued");
  CheckCatalogue(ctx.catalogue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteObjects(std::string_view(reinterpret_cast<const char*>(data), size));
  Walk(DiscoveryOptions::Missing::GoOn);
  Walk(DiscoveryOptions::Missing::Stop);
  return 0;
}
