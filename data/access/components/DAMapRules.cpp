/*
 * Checks data type mapping rules, hands them to the record layer's rule set and makes their owner
 * drop its open state when they change. The shared base converts and copies the rules, while the
 * connection's and the dataset's collections supply the field type map and decide what a change
 * closes. An edit arrives through Update or AssignTo and ends in RulesChanged.
 */
#include "data/access/components/DAMapRules.h"

#include "data/access/components/DAConnection.h"
#include "data/memory/mapping/DBTypeInfos.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

namespace {

// The database side of a rule, as both owner kinds check it before the field side.
void CheckRuleDatabaseSide(const AnsiString& fieldName, Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                           Integer dbScaleMin, Integer dbScaleMax) {
  // The last argument is true for a rule that names no field.
  DBTypeInfos().CheckDBTypeInfo(dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax, fieldName.empty());
}

}  // namespace

// The field type is written straight into the member, so the destination's collection is notified
// here. A destination of another class gets only what the base copies, and a rule outside such a
// collection notifies nobody.
void TDAMapRule::AssignTo(TPersistent* dest) const {
  TMapRule::AssignTo(dest);
  auto* rule = dynamic_cast<TDAMapRule*>(dest);
  if (!rule) return;
  rule->fieldType_ = fieldType_;
  if (auto* rules = dynamic_cast<TDAMapRules*>(rule->Collection())) rules->RulesChanged();
}

// Checks the field side only; the overrides check the database side first and then call this.
void TDAMapRules::CheckRule(const AnsiString& /*fieldName*/, Word /*dbType*/, Integer /*dbLengthMin*/,
                            Integer /*dbLengthMax*/, Integer /*dbScaleMin*/, Integer /*dbScaleMax*/,
                            TFieldType fieldType, Integer fieldLength, Integer fieldScale) const {
  CheckFieldType(GetFieldTypeInfos(), fieldType, fieldLength, fieldScale);
}

// Replaces the target's rules, keeping their order; an empty collection leaves the target empty.
// Each field type passes through GetDataTypeOf, so the number stored depends on the owner's type
// map.
void TDAMapRules::WriteTo(TCRMapRules& target) const {
  target.Clear();
  for (Integer i = 0; i < Count(); ++i) {
    const TDAMapRule& rule = *Items(i);
    target.AddRule(rule.FieldName(), rule.DBType(), rule.DBLengthMin(), rule.DBLengthMax(), rule.DBScaleMin(),
                   rule.DBScaleMax(), GetDataTypeOf(rule.FieldType()), rule.FieldLength(), rule.FieldScale(),
                   rule.IgnoreErrors());
  }
}

void TDAMapRules::Update(TCollectionItem* item) {
  TMapRules::Update(item);
  RulesChanged();
}

Word TDAConnectionMapRules::GetDataTypeOf(TFieldType fieldType) const {
  return owner_->GetFieldTypeMapClass().GetDataType(fieldType);
}

TFieldTypeInfos& TDAConnectionMapRules::GetFieldTypeInfos() const {
  return owner_->GetFieldTypeMapClass().GetFieldTypeInfos();
}

void TDAConnectionMapRules::CheckRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin,
                                      Integer dbLengthMax, Integer dbScaleMin, Integer dbScaleMax,
                                      TFieldType fieldType, Integer fieldLength, Integer fieldScale) const {
  CheckRuleDatabaseSide(fieldName, dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax);
  TDAMapRules::CheckRule(fieldName, dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax, fieldType,
                         fieldLength, fieldScale);
}

// Editing a rule disconnects an open connection, and nothing here reconnects it.
void TDAConnectionMapRules::RulesChanged() {
  if (owner_) owner_->SetConnected(false);
}

// The map is obtained by a call at each use, not held as a reference.
Word TDADataSetMapRules::GetDataTypeOf(TFieldType fieldType) const { return fieldTypeMap_().GetDataType(fieldType); }

TFieldTypeInfos& TDADataSetMapRules::GetFieldTypeInfos() const { return fieldTypeMap_().GetFieldTypeInfos(); }

void TDADataSetMapRules::CheckRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin,
                                   Integer dbLengthMax, Integer dbScaleMin, Integer dbScaleMax,
                                   TFieldType fieldType, Integer fieldLength, Integer fieldScale) const {
  CheckRuleDatabaseSide(fieldName, dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax);
  TDAMapRules::CheckRule(fieldName, dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax, fieldType,
                         fieldLength, fieldScale);
}

// Closes the dataset alone; its connection is not touched here.
void TDADataSetMapRules::RulesChanged() {
  if (owner_) owner_->Close();
}

}  // namespace tervane
