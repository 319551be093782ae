#include "model/ModuleCatalogue.h"

#include <new>
#include <utility>

namespace quarvel {
inline namespace model {

void ResetList(MLHeader& list) { list.cursor = list.first; }

bool ReadList(MLHeader& list, MLNode*& node) {
  node = list.cursor;
  if (node == nullptr) return false;
  list.cursor = node->next();
  return true;
}

MLList::MLList(MLList&& other) noexcept { *this = std::move(other); }

MLList& MLList::operator=(MLList&& other) noexcept {
  if (this != &other) {
    FreeList(*this);
    first = std::exchange(other.first, nullptr);
    last = std::exchange(other.last, nullptr);
    cursor = std::exchange(other.cursor, nullptr);
    size_ = std::exchange(other.size_, 0);
    head_ = std::move(other.head_);
  }
  return *this;
}

MLList::~MLList() { FreeList(*this); }

bool AddMLName(MLList& list, std::string_view name, const ModKey& key) {
  auto node = std::unique_ptr<MLNode>(new (std::nothrow) MLNode);
  if (!node) return false;
  node->name.assign(name);
  node->key = key;
  MLNode* raw = node.get();
  if (list.last == nullptr) {
    list.head_ = std::move(node);
    list.first = raw;
  } else {
    list.last->nextOwner = std::move(node);
  }
  list.last = raw;
  list.cursor = raw;
  ++list.size_;
  return true;
}

void FreeList(MLList& list) {
  // Iterative, so that a long list never recurses through its destructors.
  std::unique_ptr<MLNode> node = std::move(list.head_);
  while (node) node = std::move(node->nextOwner);
  list.first = list.last = list.cursor = nullptr;
  list.size_ = 0;
}

}  // namespace model
}  // namespace quarvel
