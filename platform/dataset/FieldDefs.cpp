/*
 * Builds a dataset's field definitions, turns them into fields, and keeps two kinds of name lookup
 * over them. A change to a definition passes through its owning collection to the dataset, whose
 * flat list is then marked for rebuilding at its next read. Each collection also has a name index
 * of its own, which additions and removals merely mark as behind until a name is looked up.
 * Collections nest inside definitions, so the way to the dataset climbs through both in turn.
 */
#include "platform/dataset/FieldDefs.h"

#include <algorithm>
#include <utility>

#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"

namespace tervane {

using namespace db_text;

// TFieldDef

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

TFieldDef::~TFieldDef() = default;

void TFieldDef::Touched() {
  if (TFieldDefs* owner = Owner()) owner->InvalidateList();
  Changed(false);
}

void TFieldDef::SetName(const AnsiString& name) {
  Rename(name);
  Touched();
}

void TFieldDef::Rename(const AnsiString& name) {
  // The owner's index still files this def under the old key, so Renamed needs that key to erase
  // the entry.
  AnsiString oldKey = std::move(nameKey_);
  name_ = name;
  nameKey_ = TNameIndex<TFieldDef>::KeyOf(name_);
  if (TFieldDefs* owner = Owner()) owner->Renamed(this, oldKey);
}

void TFieldDef::SetFieldNo(Integer fieldNo) {
  fieldNo_ = fieldNo;
  Touched();
}

void TFieldDef::SetDataType(TFieldType type) {
  dataType_ = type;
  // Set the type before the precision: SetPrecision(4) followed by SetDataType leaves 0.
  precision_ = 0;
  Touched();
}

void TFieldDef::SetSize(Integer size) {
  size_ = size;
  Touched();
}

void TFieldDef::SetPrecision(Integer precision) {
  precision_ = precision;
  Touched();
}

void TFieldDef::SetAttributes(TFieldAttributes attributes) {
  attributes_ = attributes;
  Touched();
}

void TFieldDef::SetRequired(bool value) {
  if (value) {
    attributes_.Include(faRequired);
  } else {
    attributes_.Exclude(faRequired);
  }
  Touched();
}

TFieldDefs& TFieldDef::ChildDefs() {
  if (!childDefs_) childDefs_ = std::make_unique<TFieldDefs>(this);
  return *childDefs_;
}

// Also false for a child collection that exists but is empty, which a mere call of ChildDefs() can
// leave behind.
bool TFieldDef::HasChildDefs() const { return childDefs_ && childDefs_->Count() > 0; }

TFieldDef* TFieldDef::AddChild() { return ChildDefs().AddFieldDef(); }

TFieldDefs* TFieldDef::Owner() const { return dynamic_cast<TFieldDefs*>(Collection()); }

TFieldDef* TFieldDef::ParentDef() const {
  TFieldDefs* owner = Owner();
  return owner ? owner->ParentDef() : nullptr;
}

TDataSet* TFieldDef::DataSet() const {
  TFieldDefs* owner = Owner();
  return owner ? owner->DataSet() : nullptr;
}

TFieldClass TFieldDef::FieldClass() const {
  TDataSet* dataSet = DataSet();
  return dataSet ? dataSet->GetFieldClass(dataType_) : DefaultFieldClass(dataType_);
}

TField* TFieldDef::CreateField(TComponent* owner, TObjectField* parentField, const AnsiString& fieldName,
                               bool createChildren) {
  TFieldClass fieldClass = FieldClass();
  if (!fieldClass) DatabaseErrorFmt(SUnknownFieldType, {name_});
  // Owned by `owner` once made; until it joins its list the pointer deletes it on failure.
  std::unique_ptr<TField> field = fieldClass.Create(owner);
  field->SetSize(size_);
  field->SetFieldName(fieldName.empty() ? name_ : fieldName);
  field->SetRequired(attributes_.Contains(faRequired));
  field->SetReadOnly(attributes_.Contains(faReadonly));
  field->SetFieldType(dataType_);
  if (auto* bcd = dynamic_cast<TBCDField*>(field.get())) bcd->SetPrecision(precision_);
  if (auto* fmtBcd = dynamic_cast<TFMTBCDField*>(field.get())) fmtBcd->SetPrecision(precision_);
  if (auto* text = dynamic_cast<TStringField*>(field.get()); text && attributes_.Contains(faFixed))
    text->SetFixedChar(true);
  if (parentField) {
    field->SetParentField(parentField);
  } else {
    field->SetDataSet(DataSet());
  }
  // The field has joined its parent or the dataset by now, so the pointer gives it up; releasing
  // it earlier would lose the cleanup if a setter above threw.
  TField* created = field.release();
  auto* object = dynamic_cast<TObjectField*>(created);
  if (createChildren && object && HasChildDefs()) {
    for (Integer i = 0; i < childDefs_->Count(); ++i) {
      TFieldDef* child = childDefs_->Items(i);
      // Elements take the created field's name, not the definition's: an array created as "L2"
      // gets "L2[0]", "L2[1]". Children of other object fields pass an empty name and so keep
      // their own.
      AnsiString childName = dataType_ == ftArray ? created->FieldName() + "[" + IntToStr(i) + "]" : AnsiString();
      child->CreateField(owner, object, childName, true);
    }
  }
  return created;
}

void TFieldDef::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TFieldDef*>(source)) {
    // The name goes through Rename to keep the owner's index right. The other members are written
    // directly, so that one Touched() at the end reports the whole copy.
    Rename(other->name_);
    fieldNo_ = other->fieldNo_;
    dataType_ = other->dataType_;
    size_ = other->size_;
    precision_ = other->precision_;
    attributes_ = other->attributes_;
    if (other->HasChildDefs()) {
      ChildDefs().Assign(other->childDefs_.get());
    } else if (childDefs_) {
      // The collection is emptied rather than destroyed, so a reference obtained from ChildDefs()
      // stays valid.
      childDefs_->Clear();
    }
    Touched();
    return;
  }
  TCollectionItem::Assign(source);
}

// TFieldDefs

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TCollectionItemClass::Of<TFieldDef>()) {}

TFieldDefs::~TFieldDefs() = default;

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType dataType, Integer size, bool required) {
  // Checked before the def is added, so a refused name leaves the collection unchanged. SetName
  // makes no such check, and duplicates can still arise through it.
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {name}, DataSet());
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetDataType(dataType);
  def->SetSize(size);
  def->SetRequired(required);
  return def;
}

void TFieldDefs::IndexNames() const {
  if (namesStale_) {
    // After a removal the index may hold defs that are gone, so it is refilled from the collection
    // alone.
    names_.Clear();
    for (Integer i = 0; i < Count(); ++i) {
      names_.Insert(Items(i)->nameKey_, Items(i));
      Items(i)->indexedIn_ = this;
    }
    namesStale_ = false;
  } else {
    for (TCollectionItem* item : unindexed_) {
      auto* def = static_cast<TFieldDef*>(item);
      names_.Insert(def->nameKey_, def);
      def->indexedIn_ = this;
    }
  }
  // Cleared in both cases. A rebuild has already covered these defs, and after a removal the list
  // may hold the address of a destroyed one, which is why that branch doesn't read it.
  unindexed_.clear();
}

void TFieldDefs::Renamed(TFieldDef* def, const AnsiString& oldKey) {
  // A def not yet indexed is indexed under its new key when the index is next read: a look at a
  // flag, not a search of the defs added since (which made adding and naming n defs cost n^2).
  if (namesStale_ || def->indexedIn_ != this) return;
  // Both steps use the def's address, so another def sharing the old name keeps its entry.
  names_.Erase(oldKey, def);
  names_.Insert(def->nameKey_, def);
}

Integer TFieldDefs::IndexOf(const AnsiString& name) const {
  IndexNames();
  const AnsiString key = names_.KeyOf(name);
  // A key held by one def is answered from the index. When several share it, the scan below
  // returns the lowest position.
  if (TFieldDef* only = names_.Only(key)) return only->Index();
  if (names_.Count(key) == 0) return -1;
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->nameKey_ == key) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  Integer index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(SFieldNotFound, {name}, DataSet());
  return Items(index);
}

void TFieldDefs::GetItemNames(TStrings& list) const {
  TStringsUpdate update(list);
  list.Clear();
  for (Integer i = 0; i < Count(); ++i) list.Add(Items(i)->Name());
}

void TFieldDefs::Update() {
  TDataSet* dataSet = DataSet();
  // Reads the cursor once: later calls return here until SetUpdated(false).
  if (updated_ || !dataSet) return;
  BeginUpdate();
  try {
    dataSet->InitFieldDefs();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Reached only on success; if InitFieldDefs throws, the flag stays false and the next call tries
  // again.
  updated_ = true;
}

TDataSet* TFieldDefs::DataSet() const {
  TPersistent* owner = GetOwner();
  // A top-level collection ends the climb here. For the children of "ADDR" the owner is a def,
  // which asks its own collection, and so on up; null means no dataset was reached.
  if (auto* dataSet = dynamic_cast<TDataSet*>(owner)) return dataSet;
  if (auto* parent = dynamic_cast<TFieldDef*>(owner)) return parent->DataSet();
  return nullptr;
}

TFieldDef* TFieldDefs::ParentDef() const { return dynamic_cast<TFieldDef*>(GetOwner()); }

void TFieldDefs::InvalidateList() const {
  if (TDataSet* dataSet = DataSet()) dataSet->FieldDefList().Invalidate();
}

void TFieldDefs::Update(TCollectionItem* item) {
  InvalidateList();
  TOwnedCollection::Update(item);
}

void TFieldDefs::Notify(TCollectionItem* item, TCollectionNotification action) {
  InvalidateList();
  // The item may be inside its constructor or destructor: only its address is used here.
  if (action == cnAdded) {
    unindexed_.push_back(item);
  } else {
    // One flag is enough for a removal, as the rebuild reads neither the old index nor the pending
    // additions.
    namesStale_ = true;
  }
  TOwnedCollection::Notify(item, action);
}

// TFieldDefList

void TFieldDefList::Build() const {
  entries_.clear();
  keys_.clear();
  names_.Clear();
  // Walks depth first, passing each full name down as the prefix. An array "LINES" of objects with
  // "CITY" yields "LINES", "LINES[0]", "LINES[0].CITY": the element's own name is ignored, and its
  // children are joined by a dot again.
  auto add = [this](auto& self, const TFieldDefs& defs, const AnsiString* parentName, bool inArray) -> void {
    for (Integer i = 0; i < defs.Count(); ++i) {
      TFieldDef* def = defs.Items(i);
      AnsiString name = !parentName ? def->Name()
                        : inArray   ? *parentName + "[" + IntToStr(i) + "]"
                                    : *parentName + "." + def->Name();
      entries_.emplace_back(name, def);
      keys_.push_back(names_.KeyOf(name));
      names_.Insert(keys_.back(), def);
      // Testing HasChildDefs() first keeps ChildDefs() from creating empty collections. The prefix
      // points to the local name because the stored copy may move as entries_ grows.
      if (def->HasChildDefs()) self(self, def->ChildDefs(), &name, def->DataType() == ftArray);
    }
  };
  if (dataSet_) add(add, dataSet_->FieldDefs(), nullptr, false);
  built_ = true;
}

Integer TFieldDefList::Count() const {
  if (!built_) Build();
  return static_cast<Integer>(entries_.size());
}

TFieldDef* TFieldDefList::FieldDefs(Integer index) const {
  // Count() also builds a stale list, so it must run before entries_ is read; a negative index
  // throws without building.
  if (index < 0 || index >= Count()) DatabaseError(AnsiString(SFieldIndexError), dataSet_);
  return entries_[static_cast<std::size_t>(index)].second;
}

// The reference points into the list, so copy the text if definitions may change before it is
// used.
const AnsiString& TFieldDefList::Strings(Integer index) const {
  if (index < 0 || index >= Count()) DatabaseError(AnsiString(SFieldIndexError), dataSet_);
  return entries_[static_cast<std::size_t>(index)].first;
}

Integer TFieldDefList::IndexOf(const AnsiString& name) const {
  if (!built_) Build();
  const AnsiString key = names_.KeyOf(name);
  if (names_.Count(key) == 0) return -1;
  // The position in keys_ is the position in entries_, as Build fills both together; the first of
  // several equal names wins.
  auto found = std::find(keys_.begin(), keys_.end(), key);
  return found == keys_.end() ? -1 : static_cast<Integer>(found - keys_.begin());
}

TFieldDef* TFieldDefList::Find(const AnsiString& name) const {
  if (!built_) Build();
  const AnsiString key = names_.KeyOf(name);
  // A unique name needs no scan of the keys, unlike in IndexOf, which has to find a position.
  if (TFieldDef* only = names_.Only(key)) return only;
  if (names_.Count(key) == 0) return nullptr;
  auto found = std::find(keys_.begin(), keys_.end(), key);
  return found == keys_.end() ? nullptr : entries_[static_cast<std::size_t>(found - keys_.begin())].second;
}

TFieldDef* TFieldDefList::FieldByName(const AnsiString& name) const {
  TFieldDef* def = Find(name);
  if (!def) DatabaseErrorFmt(SFieldNotFound, {name}, dataSet_);
  return def;
}

}  // namespace tervane
