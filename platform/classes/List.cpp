/*
 * Implements an untyped pointer list plus an owning and a locked variant of it. Insertions,
 * removals and replacements change items_ first and then report the non-null pointers to Notify,
 * where the owning list deletes what was removed. capacity_ is kept apart from the vector's own
 * capacity, and Add and Insert call Grow once Count reaches it. The locked list runs its Add,
 * Remove and Clear under the same mutex that LockList takes.
 */
#include "platform/classes/List.h"

#include <algorithm>
#include <string>

namespace tervane {

namespace {

[[noreturn]] void ListError(const char* what, Integer value) {
  throw EListError(AnsiString("List ") + what + " out of bounds (" + std::to_string(value) + ")");
}

}  // namespace

void ListIndexError(Integer index) { ListError("index", index); }

// TList

void TList::Grow() {
  // Grow by a quarter once the list is large, so appends stay amortised O(1).
  Integer delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  // From an empty list the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
  SetCapacity(std::min(MaxListSize, capacity_ + delta));
}

TList* TList::Expand() {
  if (Count() == capacity_) Grow();
  return this;
}

Integer TList::Add(void* item) {
  Integer index = Count();
  if (index == capacity_) Grow();
  items_.push_back(item);
  if (item) Notify(item, lnAdded);
  return index;
}

void TList::Insert(Integer index, void* item) {
  if (index < 0 || index > Count()) ListIndexError(index);
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(Integer index) {
  CheckIndex(index);
  void* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

Integer TList::Remove(void* item) {
  Integer index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  Integer index = IndexOf(item);
  if (index < 0) return nullptr;
  // Erases directly, because Delete would send lnDeleted and an owning list would destroy the
  // object being handed back.
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnExtracted);
  return item;
}

void TList::Clear() {
  // The items must go first, since SetCapacity raises for a capacity below Count.
  SetCount(0);
  SetCapacity(0);
}

Integer TList::IndexOf(void* item) const {
  auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : static_cast<Integer>(found - items_.begin());
}

void TList::SetCount(Integer count) {
  if (count < 0 || count > MaxListSize) ListError("count", count);
  if (count > capacity_) SetCapacity(count);
  if (count > Count()) {
    items_.resize(static_cast<std::size_t>(count), nullptr);
  } else {
    // One at a time, so each Notify sees the list without the item it is told about.
    for (Integer index = Count() - 1; index >= count; --index) Delete(index);
  }
}

void TList::SetCapacity(Integer capacity) {
  if (capacity < Count() || capacity > MaxListSize) ListError("capacity", capacity);
  if (capacity == capacity_) return;
  if (capacity > capacity_) {
    items_.reserve(static_cast<std::size_t>(capacity));
  } else if (capacity == 0) {
    // Swapping with an empty vector gives the storage back; a smaller but nonzero capacity only
    // changes capacity_.
    std::vector<void*>().swap(items_);
  }
  capacity_ = capacity;
}

void TList::SetItems(Integer index, void* item) {
  CheckIndex(index);
  void* old = items_[static_cast<std::size_t>(index)];
  // Storing the same pointer again must do nothing, or an owning list would delete the object it
  // still holds.
  if (old == item) return;
  items_[static_cast<std::size_t>(index)] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  void* item = items_[static_cast<std::size_t>(curIndex)];
  // newIndex is the position after the removal: moving 0 to 2 in A B C D gives B C D, then B C A
  // D.
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void TList::Pack() { std::erase(items_, nullptr); }

void TList::Sort(TListSortCompare compare) {
  std::stable_sort(items_.begin(), items_.end(), [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Notify(void*, TListNotification) {}

// TObjectList

TObjectList::~TObjectList() { Clear(); }

Integer TObjectList::Add(std::unique_ptr<TObject> object) {
  Integer index = TList::Add(object.get());
  // Released only after the insertion, so the unique_ptr still frees the object if the list fails
  // to grow.
  object.release();
  return index;
}

void TObjectList::Notify(void* item, TListNotification action) {
  if (ownsObjects_ && action == lnDeleted) delete static_cast<TObject*>(item);
  TList::Notify(item, action);
}

// TThreadList

TList* TThreadList::LockList() {
  mutex_.lock();
  return &list_;
}

void TThreadList::UnlockList() { mutex_.unlock(); }

void TThreadList::Add(void* item) {
  // The mutex is recursive, so a thread that already holds LockList can call this without blocking
  // itself.
  std::lock_guard guard(mutex_);
  if (list_.IndexOf(item) < 0) list_.Add(item);
}

void TThreadList::Remove(void* item) {
  std::lock_guard guard(mutex_);
  list_.Remove(item);
}

void TThreadList::Clear() {
  std::lock_guard guard(mutex_);
  list_.Clear();
}

}  // namespace tervane
