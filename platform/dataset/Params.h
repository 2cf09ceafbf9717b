#pragma once
// Parameters of a statement: TParam holds a name, a data type, a direction and a value (a
// Variant); TParams is the collection of them a statement or dataset owns.
//
// A new parameter has the type ftUnknown and no value. Assigning a value through a typed setter
// (SetAsInteger...) also sets the matching data type; SetValue keeps a type that is set and takes
// one from the Variant's kind otherwise. Bound says a value was assigned (a clear value unbinds).
// Typed readers of a null parameter answer "", 0, false or 0.0. Every change is reported to the
// collection (Update), which is how a statement notices that a handler changed its parameters.

#include <vector>

#include "platform/classes/Collection.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/numbers/Currency.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"
#include "platform/values/Variant.h"

namespace tervane {

class TDataSet;
class TField;
class TParams;
class TStream;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
  TERVANE_CLASS(TParam, TCollectionItem)

 public:
  explicit TParam(TCollection* collection);
  TParam(TParams* params, TParamType paramType);

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  void SetDisplayName(const AnsiString& name) override { SetName(name); }
  virtual TFieldType DataType() const { return dataType_; }
  virtual void SetDataType(TFieldType type);
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType type);
  bool Bound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }
  virtual Integer Size() const { return size_; }
  virtual void SetSize(Integer size);
  Byte Precision() const { return precision_; }
  void SetPrecision(Byte value);
  Byte NumericScale() const { return numericScale_; }
  void SetNumericScale(Byte value);

  virtual Variant Value() const { return value_; }
  virtual void SetValue(const Variant& value);
  // No value (Null or Unassigned).
  virtual bool IsNull() const;
  // Drops the value; the type stays.
  virtual void Clear();

  virtual AnsiString AsString() const;
  virtual void SetAsString(const AnsiString& value);
  virtual WideString AsWideString() const;
  virtual void SetAsWideString(const WideString& value);
  virtual Integer AsInteger() const;
  virtual void SetAsInteger(Integer value);
  Integer AsSmallInt() const { return AsInteger(); }
  virtual void SetAsSmallInt(Integer value);
  Integer AsWord() const { return AsInteger(); }
  virtual void SetAsWord(Integer value);
  virtual Int64 AsLargeInt() const;
  virtual void SetAsLargeInt(Int64 value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency value);
  // A BCD parameter's value, as Currency (ftBCD).
  Currency AsBCD() const;
  void SetAsBCD(Currency value);
  TBcd AsFMTBCD() const;
  void SetAsFMTBCD(const TBcd& value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDate() const { return AsDateTime(); }
  void SetAsDate(TDateTime value);
  TDateTime AsTime() const { return AsDateTime(); }
  void SetAsTime(TDateTime value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  virtual TSQLTimeStamp AsSQLTimeStamp() const;
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& value);
  AnsiString AsMemo() const { return AsString(); }
  virtual void SetAsMemo(const AnsiString& value);
  AnsiString AsBlob() const { return AsString(); }
  virtual void SetAsBlob(const AnsiString& value);
  // A byte array (ftVarBytes); text values give their bytes.
  TBytes AsBytes() const;
  void SetAsBytes(const TBytes& value);
  // The value as text; setting stores the text without changing the data type.
  AnsiString Text() const { return AsString(); }
  virtual void SetText(const AnsiString& value);

  // From a parameter: type, value, name, sizes, Bound, and the direction when this one has none.
  // From a field: its value, type and name (AssignField). From string lists: their text as a memo.
  void Assign(const TPersistent* source) override;
  void AssignField(const TField* field);
  // The field's type (a fixed-length string field gives ftFixedChar; a memo longer than 255
  // gives ftString), size and precision, then the value (Null clears).
  virtual void AssignFieldValue(const TField* field, const Variant& value);
  // The whole stream as a blob value of `blobType` (ftBlob, ftMemo...).
  virtual void LoadFromStream(TStream& stream, TFieldType blobType);

  // The dataset that owns the collection, when one does.
  TDataSet* DataSet() const;

 protected:
  // A field receives the value.
  void AssignTo(TPersistent* dest) const override;
  AnsiString GetDisplayName() const override { return name_.empty() ? TCollectionItem::GetDisplayName() : name_; }
  // Sets the type without the conversions a descendant's SetDataType may add.
  void SetDataTypeValue(TFieldType type);
  // Stores a value with the given type, binding the parameter.
  void StoreValue(TFieldType type, const Variant& value);

 private:
  void AssignParam(const TParam& param);

  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptUnknown;
  Variant value_;
  bool bound_ = false;
  Integer size_ = 0;
  Byte precision_ = 0;
  Byte numericScale_ = 0;
};

class TParams : public TCollection {
  TERVANE_CLASS(TParams, TCollection)

 public:
  // `owner` is the dataset or statement the parameters belong to (may be null).
  explicit TParams(TPersistent* owner = nullptr);
  // For descendants with their own parameter class.
  TParams(TPersistent* owner, TCollectionItemClass itemClass);

  TParam* Items(Integer index) const { return static_cast<TParam*>(TCollection::Items(index)); }
  TParam* operator[](Integer index) const { return Items(index); }
  TPersistent* GetOwner() const override { return owner_; }

  TParam* CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType);
  void AddParam(TParam* param) { param->SetCollection(this); }
  void RemoveParam(TParam* param);
  // By name, compared without case; null when absent.
  TParam* FindParam(const AnsiString& name) const;
  // EDatabaseError "Parameter '<name>' not found" when absent.
  TParam* ParamByName(const AnsiString& name) const;
  // The parameters named in a ";"-list; the not-found error for an absent one.
  void GetParamList(std::vector<TParam*>& list, const AnsiString& names) const;
  // One name: that parameter's value; several: a Variant array of their values.
  Variant ParamValues(const AnsiString& names) const;
  void SetParamValues(const AnsiString& names, const Variant& values);
  // Each parameter of `source` is assigned to the parameter of the same name here, if any.
  void AssignValues(const TParams& source);
  // Same count and, position by position, the same name, type, direction and value.
  bool IsEqual(const TParams& other) const;
  TDataSet* DataSet() const;

 private:
  TPersistent* owner_;
};

}  // namespace tervane
