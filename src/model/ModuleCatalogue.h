// The module catalogue: the one list kind of the program (a doubly linked
// list of named, keyed nodes with a read cursor) and the per-module record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/Keys.h"

namespace quarvel {

struct ModuleInfo;

// Transparent hashing, so that the name index is searched by string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

struct MLNode {
  std::unique_ptr<MLNode> nextOwner;  // owns the following node
  MLNode* prev = nullptr;
  std::string name;
  ModKey key;
  ModuleInfo* info = nullptr;             // the record this node stands for
  std::unique_ptr<ModuleInfo> ownedInfo;  // set when the node owns the record

  MLNode* next() const { return nextOwner.get(); }
};

// A list header: first, last and the read cursor. A copy of a list's header
// is an independent cursor over the same nodes; it must not add or remove.
struct MLHeader {
  MLNode* first = nullptr;
  MLNode* last = nullptr;
  MLNode* cursor = nullptr;
};

void ResetList(MLHeader& list);
void EndsetList(MLHeader& list);
bool ReadList(MLHeader& list, MLNode*& node);
bool ReadListReverse(MLHeader& list, MLNode*& node);

// The owning list. An indexed list keeps a name index beside the nodes so
// that FindModule is a lookup instead of a scan.
class MLList : public MLHeader {
 public:
  // How Find looks a name up: by a scan of the nodes, or in the name index.
  enum class Lookup { Scan, Indexed };

  MLList() = default;
  explicit MLList(Lookup lookup) : indexed_(lookup == Lookup::Indexed) {}
  MLList(const MLList&) = delete;
  MLList& operator=(const MLList&) = delete;
  MLList(MLList&& other) noexcept;
  MLList& operator=(MLList&& other) noexcept;
  ~MLList();

  // A copy of the header: reading it leaves this list's cursor alone.
  MLHeader Header() const { return MLHeader{first, last, cursor}; }

  std::size_t size() const { return size_; }
  bool empty() const { return first == nullptr; }

  // First node in list order with exactly this name, or none.
  MLNode* Find(std::string_view name) const;

 private:
  friend bool AddMLNode(MLList&, ModuleInfo*, std::string_view, const ModKey&);
  friend bool AddModuleNode(MLList&, std::unique_ptr<ModuleInfo>);
  friend bool PushMLName(MLList&, std::string_view, const ModKey&);
  friend bool PopDiscardMLNode(MLList&);
  friend void FreeList(MLList&);
  void IndexAppend(MLNode* node);
  void IndexUnlink(MLNode* node);

  bool indexed_ = false;
  std::unique_ptr<MLNode> head_;  // owns the first node; each node owns the next
  std::size_t size_ = 0;
  // Keyed by an owned copy: a node's name cannot serve as the key, because
  // the node may leave the list while others of the same name stay.
  std::unordered_map<std::string, std::vector<MLNode*>, NameHash, std::equal_to<>> index_;
};

struct ModuleInfo {
  std::string name;
  ModKey key;
  // The name the module was asked for, when its object file was found
  // under a spelling other than its own (a file system that ignores letter
  // case finds wholestr.o for WholeStr); empty otherwise. ObjectFileName
  // gives the file as it was opened.
  std::string requestedName;
  MLList imports;
  unsigned numKeys = 0;
  MLList clientmodules;
  int dirIndex = -1;
  bool hasInit = false;
  bool hasTerm = false;
};

bool AddMLNode(MLList& list, ModuleInfo* info, std::string_view name, const ModKey& key);
bool AddMLName(MLList& list, std::string_view name, const ModKey& key);
// Appends a node that owns the record; name and key are the record's.
bool AddModuleNode(MLList& list, std::unique_ptr<ModuleInfo> info);
bool PushMLName(MLList& list, std::string_view name, const ModKey& key);
bool PopDiscardMLNode(MLList& list);
void FreeList(MLList& list);
void DiscardList(MLList& list);

// Searches list for a node named exactly name; the list's cursor stays.
// info is the node's record (none for a node without one).
bool FindModule(const MLList& list, std::string_view name, ModuleInfo*& info);

}  // namespace quarvel
