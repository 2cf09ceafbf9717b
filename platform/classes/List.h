#pragma once
// Pointer lists. TList keeps untyped pointers (nil entries allowed) and tells a descendant about
// every pointer that enters or leaves it through the virtual Notify; TObjectList uses that to own
// its objects; TThreadList guards a TList with a lock for lists shared between threads.
//
// Indices are Integer; a bad index raises EListError "List index out of bounds (<index>)".

#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class EListError : public Exception {
  TERVANE_EXCEPTION(EListError, Exception)
 public:
  using Exception::Exception;
};

// Raises EListError "List index out of bounds (<index>)"; shared by the runtime's indexed containers.
[[noreturn]] void ListIndexError(Integer index);

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Answers < 0, 0 or > 0 as item1 sorts before, with or after item2.
using TListSortCompare = Integer (*)(void* item1, void* item2);

class TList : public TObject {
  TERVANE_CLASS(TList, TObject)

 public:
  // The largest Count or Capacity a list accepts: a count read from outside can never make it
  // allocate without bound.
  static constexpr Integer MaxListSize = 0x07FFFFFF;

  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  // Frees the storage only: a descendant whose Notify must see the remaining items clears the
  // list in its own destructor (virtual calls no longer reach it here).
  ~TList() override = default;

  Integer Add(void* item);
  void Insert(Integer index, void* item);
  void Delete(Integer index);
  // Deletes the first occurrence of `item`; answers its former index, or -1.
  Integer Remove(void* item);
  // Takes the first occurrence of `item` out of the list with an lnExtracted notification; answers
  // the item, or null when it is not in the list.
  void* Extract(void* item);
  virtual void Clear();

  Integer IndexOf(void* item) const;
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // Growing fills with nil; shrinking deletes the items past the new end, last first.
  void SetCount(Integer count);
  Integer Capacity() const { return capacity_; }
  void SetCapacity(Integer capacity);

  void* Items(Integer index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
  }
  void SetItems(Integer index, void* item);
  void* operator[](Integer index) const { return Items(index); }
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

  void Exchange(Integer index1, Integer index2);
  void Move(Integer curIndex, Integer newIndex);
  // Removes the nil entries.
  void Pack();
  // A stable sort: items that compare equal keep their order.
  void Sort(TListSortCompare compare);
  // Grows the capacity when the list is full.
  TList* Expand();

  // Read-only iteration over the current items.
  auto begin() const { return items_.cbegin(); }
  auto end() const { return items_.cend(); }

 protected:
  // Called after a non-nil pointer was added to, extracted from or deleted from the list.
  virtual void Notify(void* item, TListNotification action);

 private:
  // Inline: every indexed read passes here; the error path stays out of line.
  void CheckIndex(Integer index) const {
    if (static_cast<std::make_unsigned_t<Integer>>(index) >= items_.size()) [[unlikely]]
      ListIndexError(index);
  }
  void Grow();

  std::vector<void*> items_;
  Integer capacity_ = 0;
};

// A list of objects that deletes those it removes (Delete, Remove, Clear, SetItems, destruction)
// while OwnsObjects is true. Extract hands an object back without deleting it.
class TObjectList : public TList {
  TERVANE_CLASS(TObjectList, TList)

 public:
  explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
  ~TObjectList() override;

  Integer Add(TObject* object) { return TList::Add(object); }
  Integer Add(std::unique_ptr<TObject> object);
  void Insert(Integer index, TObject* object) { TList::Insert(index, object); }
  Integer Remove(TObject* object) { return TList::Remove(object); }
  TObject* Extract(TObject* object) { return static_cast<TObject*>(TList::Extract(object)); }
  Integer IndexOf(TObject* object) const { return TList::IndexOf(object); }
  TObject* Items(Integer index) const { return static_cast<TObject*>(TList::Items(index)); }
  void SetItems(Integer index, TObject* object) { TList::SetItems(index, object); }
  TObject* operator[](Integer index) const { return Items(index); }
  TObject* First() const { return Items(0); }
  TObject* Last() const { return Items(Count() - 1); }

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

 protected:
  void Notify(void* item, TListNotification action) override;

 private:
  bool ownsObjects_;
};

// A TList shared between threads: every access goes through LockList/UnlockList (or the scoped
// Locked()), which nest within one thread. Add ignores a pointer already in the list.
class TThreadList {
 public:
  class TLocked {
   public:
    explicit TLocked(TThreadList& owner) : owner_(&owner), list_(owner.LockList()) {}
    TLocked(TLocked&& other) noexcept : owner_(other.owner_), list_(other.list_) { other.owner_ = nullptr; }
    TLocked& operator=(TLocked&&) = delete;
    ~TLocked() {
      if (owner_) owner_->UnlockList();
    }
    TList* operator->() const { return list_; }
    TList& operator*() const { return *list_; }

   private:
    TThreadList* owner_;
    TList* list_;
  };

  TList* LockList();
  void UnlockList();
  TLocked Locked() { return TLocked(*this); }

  void Add(void* item);
  void Remove(void* item);
  void Clear();

 private:
  std::recursive_mutex mutex_;
  TList list_;
};

}  // namespace tervane
