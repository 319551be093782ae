#include "objinfo/Discovery.h"

#include <memory>
#include <vector>

#include "diag/Listing.h"
#include "objinfo/ObjectInfo.h"
#include "platform/Interrupt.h"
#include "support/Assertions.h"

namespace quarvel {
namespace {

constexpr std::string_view kAtMeet = "Discovery.Meet";

// One module being entered: the walk of its imports is in progress. The
// record is owned here until the module is appended to ModuleList.
struct Entered {
  ModuleInfo* client;
  ModKey expectedKey;  // what the client was compiled against
  std::unique_ptr<ModuleInfo> info;
  unsigned importsLeft;
  ErrCode result;
};

void AddClient(ModuleInfo& module, ModuleInfo* client, const ModKey& expectedKey) {
  if (client == nullptr) return;
  Assert(AddMLNode(module.clientmodules, client, client->name, expectedKey),
         "AddMLNode to clientmodules fail", "Discovery.AddClient");
}

// The first meeting of name from client: either settled at once (already
// catalogued, or closing a cycle), or the module is entered and pushed on
// the walk.
void Meet(Context& ctx, std::vector<Entered>& walk, ModuleInfo* client, std::string& name,
          const ModKey& expectedKey) {
  ModuleInfo* known = nullptr;
  if (FindModule(ctx.catalogue.ModuleList, name, known)) {
    AddClient(*known, client, expectedKey);
    if (!KeyMatch(expectedKey, known->key)) PrintErr2(ctx, kErrKeyMismatch, name, "");
    return;
  }
  if (FindModule(ctx.catalogue.EnteredList, name, known)) {
    if (name != kSystemRTS) PrintErrML(ctx, kWarnMutualImport, ctx.catalogue.EnteredList.Header(), name);
    return;
  }

  StopIfInterrupted();
  std::unique_ptr<ModuleInfo> info;
  const ErrCode result = AccessObjInfo(ctx, name, expectedKey, info);
  switch (result) {
    case 0:
      Halt("OpenElf() FAIL", kAtMeet);
    case 1:
      Halt("M2 Key Info not found in file", kAtMeet);
    case kErrNoMemory:
      Halt("Quarvel out of memory", kAtMeet);
    case kErrKeyMismatch:
    case kNoError:
      break;
    default:
      Halt("BUG: Unexpected return value from AccessObjInfo", kAtMeet);
  }
  Assert(info != nullptr, "BUG: Unexpected return value from AccessObjInfo", kAtMeet);
  if (ctx.settings.Verbose) ListModule(ctx, *info, info->imports.Header());
  ResetList(info->imports);
  const unsigned imports = info->numKeys > 0 ? info->numKeys - 1 : 0;
  walk.push_back(Entered{client, expectedKey, std::move(info), imports, result});
}

// All imports of the top module are walked: it leaves EnteredList and takes
// its place in the initialisation order.
void CatalogueModule(Context& ctx, Entered& done) {
  Assert(PopDiscardMLNode(ctx.catalogue.EnteredList), "EnteredList corrupt, PopDiscard() FAIL",
         "Discovery.Catalogue");
  AddClient(*done.info, done.client, done.expectedKey);
  Assert(AddModuleNode(ctx.catalogue.ModuleList, std::move(done.info)), "AddModuleNode FAIL in GetModule",
         "Discovery.Catalogue");
}

}  // namespace

ErrCode GetModule(Context& ctx, ModuleInfo* client, std::string& name, const ModKey& expectedKey) {
  // The walk keeps its own stack instead of recursing, so that a deep import
  // chain cannot exhaust the machine stack; the order of every list is that
  // of the recursive depth-first walk.
  std::vector<Entered> walk;
  Meet(ctx, walk, client, name, expectedKey);
  if (walk.empty()) return kNoError;
  const ErrCode result = walk.front().result;
  while (!walk.empty()) {
    Entered& top = walk.back();
    if (top.importsLeft == 0) {
      Entered done = std::move(top);
      walk.pop_back();
      CatalogueModule(ctx, done);
      continue;
    }
    --top.importsLeft;
    MLNode* import = nullptr;
    Assert(ReadList(top.info->imports, import), "GetModule: ReadList FAIL", "Discovery.GetModule");
    ModuleInfo* importer = top.info.get();
    Meet(ctx, walk, importer, import->name, import->key);
  }
  return result;
}

}  // namespace quarvel
