#include "objinfo/Discovery.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "objinfo/ObjectInfo.h"
#include "platform/Interrupt.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

// One module being entered: the walk of its imports is in progress. The
// record is owned here until the module is appended to ModuleList.
struct Entered {
  ModuleInfo* client;
  ModKey expectedKey;  // what the client was compiled against
  std::unique_ptr<ModuleInfo> info;
  unsigned importsLeft;
};

// The walk of one Discover. It keeps its own stack instead of recursing, so
// that a deep import chain cannot exhaust the machine stack; the order of
// every list is that of the recursive depth-first walk.
class Walk {
 public:
  Walk(Context& ctx, const DiscoveryOptions& options, DiscoveryObserver* observer)
      : ctx_(ctx), options_(options), observer_(observer) {}

  // The walk from name and everything it imports. name is replaced by the
  // module's own spelling when its object file is read for the first time.
  // False when the walk stopped.
  bool GetModule(ModuleInfo* client, std::string& name, const ModKey& expectedKey);

  Discovery Result() && { return std::move(result_); }

 private:
  bool Meet(ModuleInfo* client, std::string& name, const ModKey& expectedKey);
  bool Refused(std::string_view name, Problem problem);
  void Report(Problem problem);
  void CatalogueModule(Entered& done);
  void AddClient(ModuleInfo& module, ModuleInfo* client, const ModKey& expectedKey);

  Context& ctx_;
  const DiscoveryOptions& options_;
  DiscoveryObserver* observer_;
  std::vector<Entered> stack_;
  // Modules found missing while going on past them, by the name asked for.
  std::unordered_map<std::string, MissingObject> missing_;
  // The module that an object file holds, by the other name it was asked
  // for: meeting that name again meets the module, so that a file holding
  // a module that imports the file's name closes a cycle instead of being
  // read without end.
  std::unordered_map<std::string, std::string> heldBy_;
  Discovery result_;
};

void Walk::Report(Problem problem) {
  if (observer_ != nullptr) observer_->Met(problem);
  result_.problems.push_back(std::move(problem));
}

void Walk::AddClient(ModuleInfo& module, ModuleInfo* client, const ModKey& expectedKey) {
  if (client == nullptr) return;
  Assert(AddMLNode(module.clientmodules, client, client->name, expectedKey),
         "AddMLNode to clientmodules fail", "Discovery.AddClient");
}

// A module that could not be entered. A missing one leaves the walk going
// when the options say so; every other refusal ends it.
bool Walk::Refused(std::string_view name, Problem problem) {
  const auto* missing = std::get_if<MissingObject>(&problem);
  const bool goOn = missing != nullptr && options_.missing == DiscoveryOptions::Missing::GoOn;
  if (goOn) missing_.emplace(name, *missing);
  Report(std::move(problem));
  result_.stopped = !goOn;
  return goOn;
}

// The meeting of name from client: either settled at once (already
// catalogued, closing a cycle, or known to be missing), or the module is
// entered and pushed on the walk. False when the walk stopped.
bool Walk::Meet(ModuleInfo* client, std::string& name, const ModKey& expectedKey) {
  if (!heldBy_.empty()) {
    if (const auto it = heldBy_.find(name); it != heldBy_.end()) name = it->second;
  }
  Catalogue& catalogue = ctx_.catalogue;
  ModuleInfo* known = nullptr;
  if (FindModule(catalogue.ModuleList, name, known)) {
    AddClient(*known, client, expectedKey);
    if (!KeyMatch(expectedKey, known->key)) {
      Report(MismatchedImport{name, known->key, std::string(NameOf(client)), expectedKey});
    }
    return true;
  }
  if (FindModule(catalogue.EnteredList, name, known)) {
    if (name != kSystemRTS) Report(ImportCycle{std::string(NameOf(client)), name});
    return true;
  }
  if (!missing_.empty()) {
    if (const auto it = missing_.find(name); it != missing_.end()) {
      MissingObject again = it->second;
      again.importer = NameOf(client);
      Report(std::move(again));
      return true;
    }
  }

  StopIfInterrupted();
  auto read = AccessObjInfo(ctx_, name, expectedKey, NameOf(client),
                            [this](Problem problem) { Report(std::move(problem)); });
  if (!read) return Refused(name, std::move(read.error()));
  std::unique_ptr<ModuleInfo> info = std::move(*read);
  if (!info->requestedName.empty()) heldBy_.emplace(info->requestedName, info->name);
  if (observer_ != nullptr) observer_->Entered(*info);
  ResetList(info->imports);
  const unsigned imports = info->numKeys > 0 ? info->numKeys - 1 : 0;
  stack_.push_back(Entered{client, expectedKey, std::move(info), imports});
  return true;
}

// All imports of the top module are walked: it leaves EnteredList and takes
// its place in the initialisation order.
void Walk::CatalogueModule(Entered& done) {
  Assert(PopDiscardMLNode(ctx_.catalogue.EnteredList), "EnteredList corrupt, PopDiscard() FAIL",
         "Discovery.Catalogue");
  AddClient(*done.info, done.client, done.expectedKey);
  result_.enteredFrom.push_back(done.client);
  Assert(AddModuleNode(ctx_.catalogue.ModuleList, std::move(done.info)),
         "AddModuleNode FAIL in GetModule", "Discovery.Catalogue");
}

bool Walk::GetModule(ModuleInfo* client, std::string& name, const ModKey& expectedKey) {
  if (!Meet(client, name, expectedKey)) return false;
  while (!stack_.empty()) {
    Entered& top = stack_.back();
    if (top.importsLeft == 0) {
      Entered done = std::move(top);
      stack_.pop_back();
      CatalogueModule(done);
      continue;
    }
    --top.importsLeft;
    MLNode* import = nullptr;
    Assert(ReadList(top.info->imports, import), "GetModule: ReadList FAIL", "Discovery.GetModule");
    ModuleInfo* importer = top.info.get();
    if (!Meet(importer, import->name, import->key)) return false;
  }
  return true;
}

}  // namespace

std::string_view NameOf(const ModuleInfo* module) {
  return module ? std::string_view(module->name) : std::string_view();
}

Discovery Discover(Context& ctx, std::vector<std::string> roots, const DiscoveryOptions& options,
                   DiscoveryObserver* observer) {
  ctx.catalogue = Catalogue{};
  Walk walk(ctx, options, observer);
  for (std::string& root : roots) {
    if (!walk.GetModule(nullptr, root, NullKey)) break;
  }
  return std::move(walk).Result();
}

std::vector<std::string> ProgramRoots(const Settings& settings, std::string program) {
  std::vector<std::string> roots{std::string(kSystemRTS)};
  if (settings.UseLibc) roots.emplace_back(kCNewLib);
  roots.push_back(std::move(program));
  return roots;
}

}  // namespace quarvel
