#pragma once
// TCollection: an ordered list of items of one class that it creates and owns; TCollectionItem:
// the base of those items.
//
// Ownership: an item constructed with a collection belongs to it (the collection deletes it in
// Delete, Clear and its destructor). Deleting an item directly is allowed at any time: the item
// takes itself out of its collection first. Add() creates the item through the collection's class
// reference (a virtual constructor), so a descendant collection gets items of its own class.
//
// Changes are reported through the virtual Update(item) (null: the whole collection changed),
// held back between BeginUpdate and EndUpdate and reported once by the last EndUpdate, and
// through Notify(item, action) when an item enters or leaves.
//
// An item is inserted by its own constructor, so cnAdded arrives while the item is still being
// constructed: a Notify override may record the item but not use what its class adds. Add()
// holds the Update back until the item is whole.

#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCollection;
class TCollectionItem;

using TCollectionItemClass = TMetaClass<TCollectionItem, TCollection*>;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  TERVANE_CLASS(TCollectionItem, TPersistent)

 public:
  explicit TCollectionItem(TCollection* collection);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  // Moves the item to `collection`, which then owns it. With null the item belongs to nobody: the
  // caller must take ownership of it.
  void SetCollection(TCollection* collection);

  // Unique within the collection over its lifetime: FindItemID finds the item again after moves.
  Integer ID() const { return id_; }
  // The item's position; setting it moves the item (a bad index raises EListError).
  Integer Index() const;
  void SetIndex(Integer index);

  AnsiString DisplayName() const { return GetDisplayName(); }
  // The base keeps no name of its own; it only reports the change.
  virtual void SetDisplayName(const AnsiString&) { Changed(false); }

  // The item's owner in the persistence chain: its collection.
  virtual TPersistent* GetOwner() const;

 protected:
  // Reports a change of this item (or, with allItems, of the whole collection) unless the
  // collection is inside BeginUpdate/EndUpdate.
  void Changed(bool allItems);
  virtual AnsiString GetDisplayName() const { return ClassName(); }

 private:
  friend class TCollection;

  TCollection* collection_ = nullptr;
  Integer id_ = 0;
};

class TCollection : public TPersistent {
  TERVANE_CLASS(TCollection, TPersistent)

 public:
  explicit TCollection(TCollectionItemClass itemClass);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  // Deletes the items, with notifications held back. A descendant whose Notify must see them
  // clears the collection in its own destructor.
  ~TCollection() override;

  // Creates an item of ItemClass() at the end; the collection owns it.
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  TCollectionItem* Items(Integer index) const;
  TCollectionItem* operator[](Integer index) const { return Items(index); }
  TCollectionItem* FindItemID(Integer id) const;
  const TCollectionItemClass& ItemClass() const { return itemClass_; }

  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return updateCount_; }

  // Copies another collection: clears this one, then adds one item per source item and assigns it.
  void Assign(const TPersistent* source) override;

  virtual TPersistent* GetOwner() const { return nullptr; }

  auto begin() const { return items_.cbegin(); }
  auto end() const { return items_.cend(); }

 protected:
  // Reports a change of the whole collection unless inside BeginUpdate/EndUpdate.
  void Changed();
  // Called on every change: `item` changed, or with null the collection as a whole (items added,
  // removed or moved, or the end of an update).
  virtual void Update(TCollectionItem* item);
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);

 private:
  friend class TCollectionItem;

  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void MoveItem(TCollectionItem* item, Integer index);
  void CheckIndex(Integer index) const;

  TCollectionItemClass itemClass_;
  std::vector<TCollectionItem*> items_;  // owned
  Integer updateCount_ = 0;
  Integer nextID_ = 0;
};

// A collection that names its owner (for the persistence chain and for the owner's own use).
class TOwnedCollection : public TCollection {
  TERVANE_CLASS(TOwnedCollection, TCollection)

 public:
  TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
      : TCollection(itemClass), owner_(owner) {}

  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

}  // namespace tervane
