#pragma once
// Database object types (structured types, arrays, nested tables) and their values.
//
// TObjectType describes a type by its attributes; an array type has one attribute, the element
// ("ELEMENT"), and its size is the number of elements. TDBObject is a value of a type; providers
// derive their own value classes and give access to the attributes by path (ADDR.CITY, LINES[0]).
// Types and values are shared objects.

#include <memory>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane {

class TObjectType;

class TAttribute : public TObject {
  TERVANE_CLASS(TAttribute, TObject)

 public:
  TAttribute() = default;
  TAttribute(const TAttribute&) = delete;
  TAttribute& operator=(const TAttribute&) = delete;
  ~TAttribute() override;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  SmallInt DataType() const { return dataType_; }
  void SetDataType(SmallInt type) { dataType_ = type; }
  SmallInt SubDataType() const { return subDataType_; }
  void SetSubDataType(SmallInt type) { subDataType_ = type; }
  SmallInt Length() const { return length_; }
  void SetLength(SmallInt length) { length_ = length; }
  SmallInt Scale() const { return scale_; }
  void SetScale(SmallInt scale) { scale_ = scale; }
  Integer Size() const { return size_; }
  void SetSize(Integer size) { size_ = size; }
  // The attribute's offset in its owner's value buffer and its 1-based number (provider's use).
  Integer Offset() const { return offset_; }
  void SetOffset(Integer offset) { offset_ = offset; }
  Integer AttributeNo() const { return attributeNo_; }
  void SetAttributeNo(Integer number) { attributeNo_ = number; }
  bool Fixed() const { return fixed_; }
  void SetFixed(bool value) { fixed_ = value; }

  TObjectType* Owner() const { return owner_; }
  void SetOwner(TObjectType* owner) { owner_ = owner; }
  TObjectType* ObjectType() const { return objectType_; }
  // Holds a reference on the type, except on a type named as the owner (a type that refers to
  // itself), so that a type never keeps itself alive.
  void SetObjectType(TObjectType* type);

 private:
  AnsiString name_;
  SmallInt dataType_ = 0;
  SmallInt subDataType_ = 0;
  SmallInt length_ = 0;
  SmallInt scale_ = 0;
  Integer size_ = 0;
  Integer offset_ = 0;
  Integer attributeNo_ = 0;
  TObjectType* objectType_ = nullptr;
  TObjectType* owner_ = nullptr;
  bool counted_ = false;  // a reference is held on objectType_
  bool fixed_ = false;
};

class TObjectType : public TSharedObject {
  TERVANE_CLASS(TObjectType, TSharedObject)

 public:
  TObjectType() = default;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  // dtObject, dtArray or dtTable.
  SmallInt DataType() const { return dataType_; }
  void SetDataType(SmallInt type) { dataType_ = type; }
  // For an array, its number of elements.
  Integer Size() const { return size_; }
  void SetSize(Integer size) { size_ = size; }

  TAttribute* Attributes(Integer index) const;
  Integer AttributeCount() const { return static_cast<Integer>(attributes_.size()); }
  // Appends an attribute the type then owns (its owner is set).
  TAttribute* AddAttribute(std::unique_ptr<TAttribute> attribute);
  void ClearAttributes();

  // The attribute a path names: "CITY", "ADDR.CITY", "LINES[3]" (an index names the element
  // attribute, whichever index), "[3]". Names compare upper-cased. Null when none.
  TAttribute* FindAttribute(const AnsiString& path) const;
  // FindAttribute, or Exception "Attribute <path> not found".
  TAttribute* AttributeByName(const AnsiString& path) const;

 protected:
  ~TObjectType() override;

 private:
  AnsiString name_;
  SmallInt dataType_ = 0;
  Integer size_ = 0;
  std::vector<std::unique_ptr<TAttribute>> attributes_;
};

// A value of an object type. The base holds no attributes: reads answer null, writes store nothing.
class TDBObject : public TSharedObject {
  TERVANE_CLASS(TDBObject, TSharedObject)

 public:
  TDBObject() = default;

  TObjectType* ObjectType() const { return objectType_; }
  void SetObjectType(TObjectType* type);

  // The address of the attribute's value in the field accessors' exchange form. `borrowed`: the
  // memory is the object's; otherwise it was allocated for the caller with Marshal::AllocHGlobal and
  // the caller frees it with Marshal::FreeHGlobal.
  virtual void GetAttributeValue(const AnsiString& path, void*& value, bool& borrowed, bool& isNull);
  // Stores the value (exchange form); null stores a null.
  virtual void SetAttributeValue(const AnsiString& path, const void* value);
  virtual bool GetAttributeIsNull(const AnsiString& path);

 protected:
  ~TDBObject() override;

 private:
  TObjectType* objectType_ = nullptr;
};

}  // namespace tervane
