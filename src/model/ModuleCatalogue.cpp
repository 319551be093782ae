#include "model/ModuleCatalogue.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quarvel {

void ResetList(MLHeader& list) { list.cursor = list.first; }

void EndsetList(MLHeader& list) { list.cursor = list.last; }

bool ReadList(MLHeader& list, MLNode*& node) {
  node = list.cursor;
  if (node == nullptr) return false;
  list.cursor = node->next();
  return true;
}

bool ReadListReverse(MLHeader& list, MLNode*& node) {
  node = list.cursor;
  if (node == nullptr) return false;
  list.cursor = node->prev;
  return true;
}

MLList::MLList(MLList&& other) noexcept { *this = std::move(other); }

MLList& MLList::operator=(MLList&& other) noexcept {
  if (this != &other) {
    FreeList(*this);
    first = std::exchange(other.first, nullptr);
    last = std::exchange(other.last, nullptr);
    cursor = std::exchange(other.cursor, nullptr);
    indexed_ = other.indexed_;
    size_ = std::exchange(other.size_, 0);
    head_ = std::move(other.head_);
    index_ = std::move(other.index_);
    other.index_.clear();
  }
  return *this;
}

MLList::~MLList() { FreeList(*this); }

MLNode* MLList::Find(std::string_view name) const {
  if (indexed_) {
    const auto it = index_.find(name);
    return it == index_.end() || it->second.empty() ? nullptr : it->second.front();
  }
  for (MLNode* node = first; node != nullptr; node = node->next()) {
    if (node->name == name) return node;
  }
  return nullptr;
}

void MLList::IndexAppend(MLNode* node) {
  if (indexed_) index_[node->name].push_back(node);
}

void MLList::IndexUnlink(MLNode* node) {
  if (!indexed_) return;
  const auto it = index_.find(std::string_view(node->name));
  if (it == index_.end()) return;
  auto& nodes = it->second;
  nodes.erase(std::find(nodes.begin(), nodes.end(), node));
  if (nodes.empty()) index_.erase(it);
}

namespace {

std::unique_ptr<MLNode> MakeNode(std::string_view name, const ModKey& key) {
  auto node = std::unique_ptr<MLNode>(new (std::nothrow) MLNode);
  if (node) {
    node->name.assign(name);
    node->key = key;
  }
  return node;
}

}  // namespace

bool AddMLNode(MLList& list, ModuleInfo* info, std::string_view name, const ModKey& key) {
  auto node = MakeNode(name, key);
  if (!node) return false;
  node->info = info;
  MLNode* raw = node.get();
  if (list.last == nullptr) {
    list.head_ = std::move(node);
    list.first = raw;
  } else {
    raw->prev = list.last;
    list.last->nextOwner = std::move(node);
  }
  list.last = raw;
  list.cursor = raw;
  ++list.size_;
  list.IndexAppend(raw);
  return true;
}

bool AddMLName(MLList& list, std::string_view name, const ModKey& key) {
  return AddMLNode(list, nullptr, name, key);
}

bool AddModuleNode(MLList& list, std::unique_ptr<ModuleInfo> info) {
  ModuleInfo* raw = info.get();
  if (!AddMLNode(list, raw, raw->name, raw->key)) return false;
  list.last->ownedInfo = std::move(info);
  return true;
}

bool PushMLName(MLList& list, std::string_view name, const ModKey& key) {
  auto node = MakeNode(name, key);
  if (!node) return false;
  MLNode* raw = node.get();
  if (list.first == nullptr) {
    list.last = raw;
  } else {
    list.first->prev = raw;
    node->nextOwner = std::move(list.head_);
  }
  list.head_ = std::move(node);
  list.first = raw;
  list.cursor = raw;
  ++list.size_;
  if (list.indexed_) {
    auto& nodes = list.index_[raw->name];
    nodes.insert(nodes.begin(), raw);
  }
  return true;
}

bool PopDiscardMLNode(MLList& list) {
  MLNode* head = list.first;
  if (head == nullptr) return false;
  list.IndexUnlink(head);
  std::unique_ptr<MLNode> removed = std::move(list.head_);
  list.head_ = std::move(removed->nextOwner);
  MLNode* next = list.head_.get();
  list.first = next;
  if (next != nullptr) next->prev = nullptr;
  if (list.last == head) list.last = next;
  if (list.cursor == head) list.cursor = next;
  --list.size_;
  return true;
}

void FreeList(MLList& list) {
  // Iterative, so that a long list never recurses through its destructors.
  std::unique_ptr<MLNode> node = std::move(list.head_);
  while (node) node = std::move(node->nextOwner);
  list.first = list.last = list.cursor = nullptr;
  list.size_ = 0;
  list.index_.clear();
}

void DiscardList(MLList& list) {
  for (MLNode* node = list.first; node != nullptr; node = node->next()) {
    // Only records the list owns are released; a node that merely refers
    // to another list's record leaves it alone.
    if (node->info != nullptr && node->ownedInfo.get() == node->info) {
      FreeList(node->info->imports);
      FreeList(node->info->clientmodules);
      node->ownedInfo.reset();
      node->info = nullptr;
    }
  }
  FreeList(list);
}

bool FindModule(const MLList& list, std::string_view name, ModuleInfo*& info) {
  const MLNode* node = list.Find(name);
  info = node ? node->info : nullptr;
  return node != nullptr;
}

}  // namespace quarvel
