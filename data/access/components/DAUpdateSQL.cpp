/*
 * Keeps, for each statement kind, an SQL text and optionally a component that supplies the
 * statement, for use by a dataset's updates. Apply turns the update kind into a statement kind and
 * passes that text to the dataset's updater, which runs it. The text lists are owned here; the
 * components and the dataset are only referred to, and Notification clears those references when
 * one of them is removed.
 */
#include "data/access/components/DAUpdateSQL.h"

#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DASQL.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"

namespace tervane {

TCustomDAUpdateSQL::TCustomDAUpdateSQL(TComponent* owner) : TComponent(owner) {
  // Apply and AssignTo dereference these lists without a test, so the kinds they use must lie
  // within this range.
  for (Integer kind = stInsert; kind <= stRefresh; ++kind) sql_[kind] = std::make_unique<TStringList>();
  designCreate_ = ComponentState().Contains(csDesigning);
}

TCustomDAUpdateSQL::~TCustomDAUpdateSQL() {
  // The dataset is unlinked only if it still points here; by now it may have been given another
  // update object.
  if (dataSet_ && dataSet_->UpdateObject() == this) dataSet_->SetUpdateObject(nullptr);
  for (TComponent* object : objects_)
    if (object) object->RemoveFreeNotification(this);
}

TStringList* TCustomDAUpdateSQL::StatementSQL(TStatementType kind) const { return sql_[kind].get(); }

void TCustomDAUpdateSQL::SetStatementSQL(TStatementType kind, const TStrings& value) {
  // Assign fills the existing list, so a pointer obtained from StatementSQL stays valid. A kind
  // without a list is ignored.
  if (TStringList* list = sql_[kind].get()) list->Assign(&value);
}

void TCustomDAUpdateSQL::SetStatementObject(TStatementType kind, TComponent* value) {
  // Checked before the slot changes, so a refused component leaves the old one in place.
  CheckUpdateComponent(value);
  TComponent*& slot = objects_[kind];
  if (slot == value) return;
  TComponent* previous = slot;
  slot = value;
  // The notification link stays while any slot still refers to the old component.
  bool stillUsed = false;
  // The slot already holds the new value, so this finds only other uses. With one component in
  // both the insert and the update slot, clearing the first keeps the link and clearing the second
  // removes it.
  for (TComponent* object : objects_) stillUsed = stillUsed || (previous && object == previous);
  if (previous && !stillUsed) previous->RemoveFreeNotification(this);
  if (value) value->FreeNotification(this);
}

TStrings* TCustomDAUpdateSQL::GetSQL(TUpdateKind updateKind) { return sql_[UpdateKindToStatementType(updateKind)].get(); }

// Sets this side of the link only; the dataset's own UpdateObject is not changed here.
void TCustomDAUpdateSQL::SetDataSet(TCustomDADataSet* value) { dataSet_ = value; }

const TClassInfo& TCustomDAUpdateSQL::DataSetClass() const { return TCustomDADataSet::StaticClass(); }

const TClassInfo& TCustomDAUpdateSQL::SQLClass() const { return TCustomDASQL::StaticClass(); }

// Null passes, since it clears a slot. The circular check is made only when the caller gives a
// dataset.
void TCustomDAUpdateSQL::CheckUpdateComponent(TComponent* component, TCustomDADataSet* dataSet) const {
  if (!component) return;
  if (component->InheritsFrom(SQLClass()) || component->InheritsFrom(DataSetClass())) {
    if (dataSet && component == static_cast<TComponent*>(dataSet))
      throw Exception("Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects");
    return;
  }
  throw Exception(Format("Only %s and %s objects are allowed in update properties",
                         {AnsiString(DataSetClass().ClassName()), AnsiString(SQLClass().ClassName())}));
}

void TCustomDAUpdateSQL::Apply(TUpdateKind updateKind) {
  Assert(dataSet_ != nullptr, "DBAccess", __LINE__, "The update object has no dataset");
  // A dataset that has not been prepared since it was made, or since its provider changed, still
  // holds the service of another class.
  dataSet_->CheckDataSetService();
  // Fetched after the check above, because a changed service brings its own updater.
  TDADataSetUpdater* updater = dataSet_->DAUpdater();
  Assert(updater != nullptr, "DBAccess", __LINE__, "The dataset's updater is not a TDADataSetUpdater");
  const TStatementType kind = UpdateKindToStatementType(updateKind);
  updater->PerformSQL(sql_[kind]->Text(), TStatementTypes{kind});
}

void TCustomDAUpdateSQL::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TCustomDAUpdateSQL*>(dest);
  if (!target) {
    TComponent::AssignTo(dest);
    return;
  }
  for (TStatementType kind : {stRefresh, stUpdate, stInsert, stDelete}) target->SetStatementSQL(kind, *sql_[kind]);
  target->SetDataSet(dataSet_);
  // Components are shared with the target, not copied, and the setter registers the target for
  // their removal; the SQL texts above are copied.
  for (TStatementType kind : {stRefresh, stUpdate, stInsert, stDelete}) target->SetStatementObject(kind, objects_[kind]);
}

void TCustomDAUpdateSQL::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  // One component may fill several slots, so the loop goes through all of them.
  for (TComponent*& object : objects_)
    if (object == component) object = nullptr;
  if (component == static_cast<TComponent*>(dataSet_)) dataSet_ = nullptr;
}

void TCustomDAUpdateSQL::Loaded() {
  TComponent::Loaded();
  designCreate_ = false;
}

}  // namespace tervane
