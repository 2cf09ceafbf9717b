#pragma once
// Fields that hold other fields or a dataset: objects (ADT) and arrays, whose children are fields
// of their own, and nested datasets and references.
//
// An object field owns the list of its children and deletes them with it. Its value is a Variant
// array of the children's values; it is null when every child is.

#include <memory>

#include "platform/dataset/Fields.h"

namespace tervane {

class TObjectField : public TField {
  TERVANE_CLASS(TObjectField, TField)

 public:
  explicit TObjectField(TComponent* owner);
  ~TObjectField() override;

  TFields& Fields() const { return *fields_; }
  Integer FieldCount() const { return fields_->Count(); }
  Variant FieldValues(Integer index) const;
  void SetFieldValues(Integer index, const Variant& value);
  // The name of the object type this field holds.
  const AnsiString& ObjectType() const { return objectType_; }
  void SetObjectType(const AnsiString& type) { objectType_ = type; }

  bool IsNull() const override;
  AnsiString AsString() const override { return ClassDesc(); }

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

 private:
  std::unique_ptr<TFields> fields_;
  AnsiString objectType_;
};

class TADTField : public TObjectField {
  TERVANE_CLASS(TADTField, TObjectField)
 public:
  explicit TADTField(TComponent* owner);
};

// Size is the number of elements; the elements are named "<name>[<index>]".
class TArrayField : public TObjectField {
  TERVANE_CLASS(TArrayField, TObjectField)
 public:
  explicit TArrayField(TComponent* owner);

 protected:
  void CheckTypeSize(Integer size) const override;
};

// A nested dataset: the records that belong to the current record of this field's dataset.
class TDataSetField : public TObjectField {
  TERVANE_CLASS(TDataSetField, TObjectField)

 public:
  explicit TDataSetField(TComponent* owner);
  ~TDataSetField() override;

  // The dataset attached with its SetDataSetField; null when none.
  TDataSet* NestedDataSet() const { return nestedDataSet_; }
  bool IsNull() const override;

 protected:
  Variant GetAsVariant() const override { return Null(); }

 private:
  friend class TDataSet;
  TDataSet* nestedDataSet_ = nullptr;
};

// A reference to an object of another table; Size is the reference's size in bytes.
class TReferenceField : public TDataSetField {
  TERVANE_CLASS(TReferenceField, TDataSetField)

 public:
  explicit TReferenceField(TComponent* owner);

  Integer DataSize() const override { return Size(); }
  const AnsiString& ReferenceTableName() const { return referenceTableName_; }
  void SetReferenceTableName(const AnsiString& name) { referenceTableName_ = name; }

 protected:
  void CheckTypeSize(Integer size) const override;

 private:
  AnsiString referenceTableName_;
};

}  // namespace tervane
