/*
 * Implements fields whose value is made up of child fields, and fields that stand for a nested
 * dataset. Reading an object field collects its children's values into one Variant array, and
 * writing spreads an array over the children by position. Dataset and reference fields replace the
 * null test, asking the attached dataset instead of the children.
 */
#include "platform/dataset/ObjectFields.h"

#include "platform/dataset/DataSet.h"

namespace tervane {

using namespace db_text;

// TObjectField

TObjectField::TObjectField(TComponent* owner) : TField(owner), fields_(std::make_unique<TFields>(nullptr, this)) {}

// Deletes the children while the list and this object's base part still exist.
TObjectField::~TObjectField() { fields_->Clear(); }

Variant TObjectField::FieldValues(Integer index) const { return fields_->Fields(index)->Value(); }

void TObjectField::SetFieldValues(Integer index, const Variant& value) { fields_->Fields(index)->SetValue(value); }

// A field with no children is null as well, so GetAsVariant never creates an array with the bounds
// 0 to -1.
bool TObjectField::IsNull() const {
  for (TField* field : *fields_)
    if (!field->IsNull()) return false;
  return true;
}

Variant TObjectField::GetAsVariant() const {
  if (IsNull()) return Null();
  Variant values = VarArrayCreate(0, FieldCount() - 1, varVariant);
  for (Integer i = 0; i < FieldCount(); ++i) values.PutElement(i, FieldValues(i));
  return values;
}

// Positions count from the array's own low bound. With three children and an array of bounds 1 to
// 2, the first two children take elements 1 and 2, and the third keeps its value. Surplus elements
// are ignored.
void TObjectField::SetVarValue(const Variant& value) {
  if (!VarIsArray(value)) AccessError("Variant");
  Integer low = VarArrayLowBound(value, 1);
  Integer high = VarArrayHighBound(value, 1);
  for (Integer i = 0; i < FieldCount() && low + i <= high; ++i) SetFieldValues(i, value.GetElement(low + i));
}

TADTField::TADTField(TComponent* owner) : TObjectField(owner) { SetDataTypeValue(ftADT); }

TArrayField::TArrayField(TComponent* owner) : TObjectField(owner) { SetDataTypeValue(ftArray); }

void TArrayField::CheckTypeSize(Integer size) const {
  if (size < 0) DatabaseError(AnsiString(SInvalidFieldSize));
}

// TDataSetField

TDataSetField::TDataSetField(TComponent* owner) : TObjectField(owner) { SetDataTypeValue(ftDataSet); }

// The dataset is not owned: it is told to let go of this field, not deleted.
TDataSetField::~TDataSetField() {
  if (nestedDataSet_) nestedDataSet_->ReleaseDataSetField();
}

bool TDataSetField::IsNull() const { return !nestedDataSet_ || nestedDataSet_->IsEmpty(); }

// The base constructor has already set ftDataSet; this call replaces it.
TReferenceField::TReferenceField(TComponent* owner) : TDataSetField(owner) { SetDataTypeValue(ftReference); }

void TReferenceField::CheckTypeSize(Integer size) const {
  if (size < 0) DatabaseError(AnsiString(SInvalidFieldSize));
}

}  // namespace tervane
