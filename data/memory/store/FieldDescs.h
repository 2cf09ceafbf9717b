#pragma once
// Field descriptors: what kind of value a field of a record store holds, how large it is and where
// it lies in a record buffer. A store makes its descriptors through a class reference
// (TFieldDescClass), so that providers can keep values of their own in a descendant.
//
// Sub-fields of object and array fields have a parent descriptor; their values live in the object
// held by the top-level field, so they take no room in the record.

#include <memory>

#include "data/memory/store/DataTypes.h"
#include "platform/classes/List.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TObjectType;

// Where a descriptor's value is kept.
enum TFieldDescKind : Byte {
  fdkData = 0,        // a column of the result, laid out in the data area
  fdkCalculated = 1,  // a calculated or lookup field kept inside the record (data area)
  fdkCalcInternal = 2  // a calculated or lookup field kept in the calculation area after the record
};

class TFieldDesc : public TObject {
  TERVANE_CLASS(TFieldDesc, TObject)

 public:
  TFieldDesc() = default;
  TFieldDesc(const TFieldDesc&) = delete;
  TFieldDesc& operator=(const TFieldDesc&) = delete;
  // Releases the object type.
  ~TFieldDesc() override;

  // Copies name, actual name, data type, sub data type, length, scale, size, offset, required and
  // field number; not the flags, the object type or the parent.
  virtual void Assign(const TFieldDesc& source);

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  // The server's name; for a sub-field the path from its top-level field (ADDR.CITY, PHONES[2]).
  const AnsiString& ActualName() const { return actualName_; }
  void SetActualName(const AnsiString& name) { actualName_ = name; }
  Word DataType() const { return dataType_; }
  void SetDataType(Word type) { dataType_ = type; }
  // A second type code for the provider's use.
  Word SubDataType() const { return subDataType_; }
  void SetSubDataType(Word type) { subDataType_ = type; }
  // Characters for text, bytes for byte types.
  Word Length() const { return length_; }
  void SetLength(Word length) { length_ = length; }
  // Digits after the point; doubles are rounded to it when stored.
  Word Scale() const { return scale_; }
  void SetScale(Word scale) { scale_ = scale; }
  // 1-based position in the descriptor list.
  Word FieldNo() const { return fieldNo_; }
  void SetFieldNo(Word fieldNo) { fieldNo_ = fieldNo; }
  // The provider's own number for the column (its position in the server's result).
  Word ActualFieldNo() const { return actualFieldNo_; }
  void SetActualFieldNo(Word fieldNo) { actualFieldNo_ = fieldNo; }
  // Bytes in the record buffer and their offset (set by the store's InitFields).
  Integer Size() const { return size_; }
  void SetSize(Integer size) { size_ = size; }
  Cardinal Offset() const { return offset_; }
  void SetOffset(Cardinal offset) { offset_ = offset; }

  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool IsKey() const { return isKey_; }
  void SetIsKey(bool value) { isKey_ = value; }
  // Fixed-length text: chooses the store's TrimFixedChar over TrimVarChar.
  bool Fixed() const { return fixed_; }
  void SetFixed(bool value) { fixed_ = value; }
  bool Hidden() const { return hidden_; }
  void SetHidden(bool value) { hidden_ = value; }
  // The memory dataset makes no field definition for an omitted descriptor.
  bool Omit() const { return omit_; }
  void SetOmit(bool value) { omit_ = value; }
  bool HasDuplicateName() const { return duplicateName_; }
  void SetHasDuplicateName(bool value) { duplicateName_ = value; }
  TFieldDescKind FieldDescKind() const { return kind_; }
  void SetFieldDescKind(TFieldDescKind kind) { kind_ = kind; }
  bool IsAutoIncrement() const { return autoIncrement_; }
  void SetIsAutoIncrement(bool value) { autoIncrement_ = value; }

  TObjectType* ObjectType() const { return objectType_; }
  // Holds a reference on the type (none for null); the old one is released.
  void SetObjectType(TObjectType* type);
  TFieldDesc* ParentField() const { return parentField_; }
  void SetParentField(TFieldDesc* parent) { parentField_ = parent; }
  bool HasParent() const { return parentField_ != nullptr; }

 private:
  AnsiString name_;
  AnsiString actualName_;
  Word dataType_ = dtUnknown;
  Word subDataType_ = dtUnknown;
  Word length_ = 0;
  Word scale_ = 0;
  Word fieldNo_ = 0;
  Word actualFieldNo_ = 0;
  Integer size_ = 0;
  Cardinal offset_ = 0;
  bool required_ = false;
  bool readOnly_ = false;
  bool isKey_ = false;
  bool fixed_ = false;
  bool hidden_ = false;
  TObjectType* objectType_ = nullptr;
  TFieldDesc* parentField_ = nullptr;
  bool omit_ = false;
  bool duplicateName_ = false;
  TFieldDescKind kind_ = fdkData;
  bool autoIncrement_ = false;
};

// A class reference to TFieldDesc or a descendant, with its virtual constructor.
using TFieldDescClass = TMetaClass<TFieldDesc>;

// The descriptors of a store, in field-number order; the list owns them.
class TFieldDescs : public TObjectList {
  TERVANE_CLASS(TFieldDescs, TObjectList)

 public:
  TFieldDescs() : TObjectList(true) {}

  Integer Add(std::unique_ptr<TFieldDesc> desc) { return TObjectList::Add(std::move(desc)); }
  TFieldDesc* Items(Integer index) const { return static_cast<TFieldDesc*>(TObjectList::Items(index)); }
  TFieldDesc* operator[](Integer index) const { return Items(index); }

  // By name, first among the top-level fields; then, for a path with "." or "[", by actual name,
  // else among the sub-fields by name. Names compare without case (locale). Null when none.
  TFieldDesc* FindField(const AnsiString& name) const;
  TFieldDesc* FindFieldByName(const AnsiString& name) const;
  TFieldDesc* FindFieldByActualName(const AnsiString& name) const;
  // FindField, or Exception "Field <name> not found".
  TFieldDesc* FieldByName(const AnsiString& name) const;
};

}  // namespace tervane
