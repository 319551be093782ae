// The name list of an object file's imports as the key-symbol scan meets
// them: a singly linked list of named, keyed nodes with a read cursor.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/Keys.h"

namespace quarvel {
inline namespace model {

struct MLNode {
  std::unique_ptr<MLNode> nextOwner;  // owns the following node
  std::string name;
  ModKey key;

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
bool ReadList(MLHeader& list, MLNode*& node);

// The owning list.
class MLList : public MLHeader {
 public:
  MLList() = default;
  MLList(const MLList&) = delete;
  MLList& operator=(const MLList&) = delete;
  MLList(MLList&& other) noexcept;
  MLList& operator=(MLList&& other) noexcept;
  ~MLList();

  // A copy of the header: reading it leaves this list's cursor alone.
  MLHeader Header() const { return MLHeader{first, last, cursor}; }

  std::size_t size() const { return size_; }
  bool empty() const { return first == nullptr; }

 private:
  friend bool AddMLName(MLList&, std::string_view, const ModKey&);
  friend void FreeList(MLList&);

  std::unique_ptr<MLNode> head_;  // owns the first node; each node owns the next
  std::size_t size_ = 0;
};

// Appends a node with name and key; the cursor goes to it. False when no
// memory can be had for it.
bool AddMLName(MLList& list, std::string_view name, const ModKey& key);
void FreeList(MLList& list);

}  // namespace model
}  // namespace quarvel
