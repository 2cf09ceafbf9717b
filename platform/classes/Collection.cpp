#include "platform/classes/Collection.h"

#include <algorithm>
#include <memory>

#include "platform/classes/List.h"

namespace tervane {

namespace {

// Holds a collection's updates back for the life of a scope, also when it unwinds.
class TUpdateScope {
 public:
  explicit TUpdateScope(TCollection& collection) : collection_(collection) { collection_.BeginUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;
  ~TUpdateScope() { collection_.EndUpdate(); }

 private:
  TCollection& collection_;
};

}  // namespace

// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) {
  try {
    SetCollection(collection);
  } catch (...) {
    // A throwing Notify or Update: the item is not constructed, so no list may keep it.
    if (collection_) std::erase(collection_->items_, this);
    throw;
  }
}

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == collection_) return;
  if (collection_) collection_->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

Integer TCollectionItem::Index() const {
  if (!collection_) return -1;
  const auto& items = collection_->items_;
  auto found = std::find(items.begin(), items.end(), this);
  return found == items.end() ? -1 : static_cast<Integer>(found - items.begin());
}

void TCollectionItem::SetIndex(Integer index) {
  Integer current = Index();
  if (current >= 0 && current != index) {
    collection_->MoveItem(this, index);
    Changed(true);
  }
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// TCollection

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(itemClass) {}

TCollection::~TCollection() {
  updateCount_ = 1;
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_) throw EListError("Collection has no item class");
  // The change is reported once the item is whole: its constructor inserts it before its class's
  // own members exist, and an Update that reads the items (a status bar showing its panels' texts)
  // would read them unmade.
  BeginUpdate();
  std::unique_ptr<TCollectionItem> item;
  try {
    item = itemClass_.Create(this);
    // The item's constructor inserted it; a descendant that passed no collection is put in here.
    if (item->Collection() != this) item->SetCollection(this);
  } catch (...) {
    --updateCount_;  // no item was added: nothing to report
    throw;
  }
  // The item is the collection's from here on: an Update that throws must not delete it, since its
  // destructor would report the removal through Update again and end the program.
  TCollectionItem* made = item.release();
  EndUpdate();
  return made;
}

TCollectionItem* TCollection::Insert(Integer index) {
  if (index < 0 || index > Count()) ListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  TUpdateScope update(*this);
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    Notify(item, cnDeleting);
    delete item;
  }
}

void TCollection::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
}

TCollectionItem* TCollection::Items(Integer index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TCollection*>(source)) {
    if (other == this) return;
    TUpdateScope update(*this);
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
    return;
  }
  TPersistent::Assign(source);
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextID_;
  // Wraps instead of overflowing; two billion insertions into one collection are not a real case.
  nextID_ = static_cast<Integer>(static_cast<LongWord>(nextID_) + 1u);
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  // Items go from the back when a collection is cleared or destroyed: found there at once, so
  // emptying n items costs n, not n^2.
  if (!items_.empty() && items_.back() == item)
    items_.pop_back();
  else
    std::erase(items_, item);
  item->collection_ = nullptr;
  Changed();
}

void TCollection::MoveItem(TCollectionItem* item, Integer index) {
  CheckIndex(index);
  std::erase(items_, item);
  items_.insert(items_.begin() + index, item);
}

}  // namespace tervane
