/*
 * Implements statement parameters and their collection. Typed setters pass through StoreValue,
 * which fixes the data type and then calls the virtual SetValue; typed readers test IsNull first
 * and convert the stored Variant on the way out. Assign picks a copying routine by the class of
 * the source. The collection finds parameters by a linear search on the name, and its list
 * functions resolve names through ParamByName, so an unknown name raises the same error
 * everywhere.
 */
#include "platform/dataset/Params.h"

#include <vector>

#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "platform/text/Locale.h"

namespace tervane {

using namespace db_text;

namespace {

// The type a value of this Variant kind gives an untyped parameter.
TFieldType FieldTypeOfVariant(const Variant& value) {
  // The match is on the exact kind, so only a byte array becomes ftBlob. Other arrays, Null and
  // Unassigned give ftUnknown, which leaves the parameter untyped and lets a later value choose
  // the type.
  switch (VarType(value)) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varWord:
      return ftWord;
    case varInteger:
    case varLongWord:
      return ftInteger;
    case varInt64:
    case varUInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftBCD;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
      return ftString;
    case varOleStr:
      return ftWideString;
    case varSQLTimeStamp:
      return ftTimeStamp;
    case varFMTBcd:
      return ftFMTBcd;
    case varArray | varByte:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

}  // namespace

// TParam

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

TParam::TParam(TParams* params, TParamType paramType) : TCollectionItem(params), paramType_(paramType) {}

void TParam::SetName(const AnsiString& name) {
  name_ = name;
  Changed(false);
}

void TParam::SetDataType(TFieldType type) { SetDataTypeValue(type); }

// Leaves value_ as it is: a value already stored keeps its Variant kind, and readers convert it
// when asked.
void TParam::SetDataTypeValue(TFieldType type) {
  dataType_ = type;
  Changed(false);
}

void TParam::SetParamType(TParamType type) {
  paramType_ = type;
  Changed(false);
}

void TParam::SetSize(Integer size) {
  size_ = size;
  Changed(false);
}

void TParam::SetPrecision(Byte value) {
  precision_ = value;
  Changed(false);
}

void TParam::SetNumericScale(Byte value) {
  numericScale_ = value;
  Changed(false);
}

// The type is inferred only while it is ftUnknown. An ftString parameter given the integer 5 stays
// ftString and holds an integer Variant. Null and Unassigned clear Bound.
void TParam::SetValue(const Variant& value) {
  if (dataType_ == ftUnknown) dataType_ = FieldTypeOfVariant(value);
  value_ = value;
  bound_ = !VarIsNull(value) && !VarIsEmpty(value);
  Changed(false);
}

bool TParam::IsNull() const { return VarIsNull(value_) || VarIsEmpty(value_); }

void TParam::Clear() {
  value_ = Variant();
  Changed(false);
}

void TParam::StoreValue(TFieldType type, const Variant& value) {
  // Through SetDataType, so a descendant that keeps objects for some types sees the change.
  if (type != dataType_) SetDataType(type);
  // The type must be in place before this call, or SetValue would infer one: text stored by
  // SetAsMemo in an untyped parameter would become ftString instead of ftMemo.
  SetValue(value);
}

AnsiString TParam::AsString() const {
  if (IsNull()) return {};
  // Decided by the data type, not by the Variant's kind, and tested before the general conversion
  // so that booleans give the fixed texts.
  if (dataType_ == ftBoolean) return AnsiString(value_.AsBoolean() ? STextTrue : STextFalse);
  if (VarIsArray(value_)) return value_.AsBytes().ToString();
  return VarToStr(value_);
}

void TParam::SetAsString(const AnsiString& value) {
  // A fixed-length parameter keeps its type; every other type is replaced by ftString.
  StoreValue(dataType_ == ftFixedChar ? ftFixedChar : ftString, Variant(value));
}

WideString TParam::AsWideString() const { return IsNull() ? WideString() : VarToWideStr(value_); }
void TParam::SetAsWideString(const WideString& value) { StoreValue(ftWideString, Variant(value)); }
Integer TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
void TParam::SetAsInteger(Integer value) { StoreValue(ftInteger, Variant(value)); }
void TParam::SetAsSmallInt(Integer value) { StoreValue(ftSmallint, Variant(value)); }
void TParam::SetAsWord(Integer value) { StoreValue(ftWord, Variant(value)); }
Int64 TParam::AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
void TParam::SetAsLargeInt(Int64 value) { StoreValue(ftLargeint, Variant(value)); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
void TParam::SetAsFloat(double value) { StoreValue(ftFloat, Variant(value)); }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : value_.AsCurrency(); }
void TParam::SetAsCurrency(Currency value) { StoreValue(ftCurrency, Variant(value)); }
Currency TParam::AsBCD() const { return AsCurrency(); }
void TParam::SetAsBCD(Currency value) { StoreValue(ftBCD, Variant(value)); }
TBcd TParam::AsFMTBCD() const { return IsNull() ? IntegerToBcd(0) : VarToBcd(value_); }
void TParam::SetAsFMTBCD(const TBcd& value) { StoreValue(ftFMTBcd, VarFMTBcdCreate(value)); }
bool TParam::AsBoolean() const { return !IsNull() && value_.AsBoolean(); }
void TParam::SetAsBoolean(bool value) { StoreValue(ftBoolean, Variant(value)); }
// The whole TDateTime is passed on; ftDate only labels it, and no time part is cut off here.
void TParam::SetAsDate(TDateTime value) { StoreValue(ftDate, VarFromDateTime(value)); }
void TParam::SetAsTime(TDateTime value) { StoreValue(ftTime, VarFromDateTime(value)); }
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : VarToDateTime(value_); }
void TParam::SetAsDateTime(TDateTime value) { StoreValue(ftDateTime, VarFromDateTime(value)); }
TSQLTimeStamp TParam::AsSQLTimeStamp() const { return IsNull() ? TSQLTimeStamp() : VarToSQLTimeStamp(value_); }
void TParam::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { StoreValue(ftTimeStamp, VarSQLTimeStampCreate(value)); }
void TParam::SetAsMemo(const AnsiString& value) { StoreValue(ftMemo, Variant(value)); }
void TParam::SetAsBlob(const AnsiString& value) { StoreValue(ftBlob, Variant(value)); }

// Values that are not arrays go through their text: the integer 12 gives the two bytes of "12",
// not its binary form.
TBytes TParam::AsBytes() const {
  if (IsNull()) return {};
  return VarIsArray(value_) ? value_.AsBytes() : TBytes::FromString(AsString());
}

void TParam::SetAsBytes(const TBytes& value) { StoreValue(ftVarBytes, Variant(value)); }

// Uses SetValue rather than StoreValue, so an ftInteger parameter stays ftInteger while holding
// text. Only an untyped parameter takes its type from the text.
void TParam::SetText(const AnsiString& value) { SetValue(Variant(value)); }

// A string list changes the value and type but leaves the name alone, unlike the other two
// sources.
void TParam::Assign(const TPersistent* source) {
  if (const auto* param = dynamic_cast<const TParam*>(source)) {
    AssignParam(*param);
  } else if (const auto* field = dynamic_cast<const TField*>(source)) {
    AssignField(field);
  } else if (const auto* strings = dynamic_cast<const TStrings*>(source)) {
    SetAsMemo(strings->Text());
  } else {
    TCollectionItem::Assign(source);
  }
}

void TParam::AssignParam(const TParam& param) {
  // Without this test the steps below would read from the object they are changing.
  if (&param == this) return;
  SetDataType(param.DataType());
  if (param.IsNull()) {
    Clear();
  } else {
    // Through Value: a descendant may hold the value elsewhere (in a blob).
    value_ = param.Value();
  }
  // Copied, not derived from the value, so a flag set through SetBound on the source carries over.
  bound_ = param.bound_;
  name_ = param.name_;
  // A direction already set here wins: a ptOutput parameter assigned from a ptInput one stays
  // ptOutput.
  if (paramType_ == ptUnknown) paramType_ = param.paramType_;
  size_ = param.size_;
  precision_ = param.precision_;
  numericScale_ = param.numericScale_;
  Changed(false);
}

void TParam::AssignField(const TField* field) {
  if (!field) return;
  AssignFieldValue(field, field->Value());
  SetName(field->FieldName());
}

// The type is set before the value so that SetValue does not infer one from the Variant. The value
// comes separately from the field, so a caller can pass one other than the field's current value.
void TParam::AssignFieldValue(const TField* field, const Variant& value) {
  if (!field) return;
  TFieldType type = field->DataType();
  if (const auto* text = dynamic_cast<const TStringField*>(field); type == ftString && text && text->FixedChar()) {
    type = ftFixedChar;
  } else if (type == ftMemo && field->Size() > 255) {
    type = ftString;
  }
  SetDataType(type);
  if (VarIsNull(value)) {
    Clear();
  } else {
    SetValue(value);
  }
  size_ = field->Size();
  // For these two field classes Size means decimal places, so it also becomes the scale: precision
  // 10 and size 2 give precision_ 10 and numericScale_ 2. Other fields leave both members
  // unchanged.
  if (const auto* bcd = dynamic_cast<const TBCDField*>(field)) {
    precision_ = static_cast<Byte>(bcd->Precision());
    numericScale_ = static_cast<Byte>(bcd->Size());
  } else if (const auto* fmtBcd = dynamic_cast<const TFMTBCDField*>(field)) {
    precision_ = static_cast<Byte>(fmtBcd->Precision());
    numericScale_ = static_cast<Byte>(fmtBcd->Size());
  }
  Changed(false);
}

// Rewinds first, so the caller's position does not matter, and leaves the stream where reading
// stopped. A short read does not end the loop; only a result of zero or less does. A stream of
// 10,000 bytes typically arrives as 4096, 4096 and 1808.
void TParam::LoadFromStream(TStream& stream, TFieldType blobType) {
  stream.SetPosition(0);
  std::vector<char> data;
  char chunk[4096];
  for (;;) {
    Integer read = stream.Read(chunk, static_cast<Integer>(sizeof chunk));
    if (read <= 0) break;
    data.insert(data.end(), chunk, chunk + read);
  }
  StoreValue(blobType, Variant(AnsiString(data.data(), data.size())));
}

void TParam::AssignTo(TPersistent* dest) const {
  if (auto* field = dynamic_cast<TField*>(dest)) {
    field->SetValue(value_);
    return;
  }
  TCollectionItem::AssignTo(dest);
}

// Null when the parameter stands alone, sits in another kind of collection, or the collection's
// owner is not a dataset.
TDataSet* TParam::DataSet() const {
  const auto* params = dynamic_cast<const TParams*>(Collection());
  return params ? params->DataSet() : nullptr;
}

// TParams

TParams::TParams(TPersistent* owner) : TCollection(TCollectionItemClass::Of<TParam>()), owner_(owner) {}

// The item class must be TParam or a descendant, because Items and CreateParam cast without
// checking.
TParams::TParams(TPersistent* owner, TCollectionItemClass itemClass) : TCollection(itemClass), owner_(owner) {}

// Does not look for an existing parameter of that name. The item joins the collection before it is
// filled in, so listeners can be told of it while it is still incomplete.
TParam* TParams::CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType) {
  auto* param = static_cast<TParam*>(Add());
  param->SetName(name);
  param->SetDataType(dataType);
  param->SetParamType(paramType);
  return param;
}

void TParams::RemoveParam(TParam* param) {
  // The parameter then belongs to nobody: the caller owns it.
  if (param && param->Collection() == this) param->SetCollection(nullptr);
}

// With duplicate names the first in collection order is found.
TParam* TParams::FindParam(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& name) const {
  TParam* param = FindParam(name);
  if (!param) DatabaseErrorFmt(SParameterNotFound, {name}, DataSet());
  return param;
}

// Appends to the list without emptying it. An absent name raises the error after the names before
// it have been added.
void TParams::GetParamList(std::vector<TParam*>& list, const AnsiString& names) const {
  std::size_t pos = 0;
  while (pos < names.size()) list.push_back(ParamByName(ExtractFieldName(names, pos)));
}

// A single name gives the bare value, not an array of one. "A;B" gives an array with bounds 0 to
// 1, in the order of the names.
Variant TParams::ParamValues(const AnsiString& names) const {
  if (names.find(';') == AnsiString::npos) return ParamByName(names)->Value();
  std::vector<TParam*> list;
  GetParamList(list, names);
  Variant values = VarArrayCreate(0, static_cast<int>(list.size()) - 1, varVariant);
  for (std::size_t i = 0; i < list.size(); ++i) values.PutElement(static_cast<int>(i), list[i]->Value());
  return values;
}

void TParams::SetParamValues(const AnsiString& names, const Variant& values) {
  if (names.find(';') == AnsiString::npos) {
    ParamByName(names)->SetValue(values);
    return;
  }
  std::vector<TParam*> list;
  // Resolves every name before any value is set, so an unknown name leaves all parameters
  // unchanged.
  GetParamList(list, names);
  // The array may start anywhere: with bounds 1 to 2, "A;B" takes elements 1 and 2. It needs at
  // least as many elements as there are names.
  const int low = VarArrayLowBound(values, 1);
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetValue(values.GetElement(low + static_cast<int>(i)));
}

// Copies more than values: Assign also brings over type, sizes, Bound and the spelling of the
// name. Names without a match here are skipped. If the source repeats a name, its last entry wins.
void TParams::AssignValues(const TParams& source) {
  for (Integer i = 0; i < source.Count(); ++i)
    if (TParam* param = FindParam(source.Items(i)->Name())) param->Assign(source.Items(i));
}

// Names must match in case here, unlike in FindParam. Sizes, precision, scale and Bound are not
// compared.
bool TParams::IsEqual(const TParams& other) const {
  if (Count() != other.Count()) return false;
  for (Integer i = 0; i < Count(); ++i) {
    const TParam* a = Items(i);
    const TParam* b = other.Items(i);
    if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
        a->IsNull() != b->IsNull())
      return false;
    // Both are null at this point, which counts as equal, so there are no values to compare.
    if (a->IsNull()) continue;
    // Values that cannot be compared raise EVariantError; that means "different" here, not a
    // failure for the caller.
    try {
      if (!VarSameValue(a->Value(), b->Value())) return false;
    } catch (const EVariantError&) {
      return false;
    }
  }
  return true;
}

TDataSet* TParams::DataSet() const { return dynamic_cast<TDataSet*>(owner_); }

}  // namespace tervane
