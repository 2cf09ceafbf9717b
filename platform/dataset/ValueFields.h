#pragma once
// The field classes of single values: text, numbers, booleans, dates and times, binary values,
// GUIDs and variants. Their native buffer forms are listed in Fields.h.
//
// Numeric fields check their values: an integer field against its type's range, or against
// MinValue..MaxValue when either is set (not both 0); float, large integer and BCD fields against
// MinValue..MaxValue when either is set. A value outside raises EDatabaseError "<value> is not a
// valid value for field '<name>'. The allowed range is <min> to <max>". Text that does not read as
// the field's type raises "'<text>' is not a valid integer value for field '<name>'" (floating
// point, boolean), and an empty text clears the field. Reading a value that does not fit a
// narrower type (AsInteger of a large integer beyond 32 bits) raises ERangeError.

#include "platform/dataset/Fields.h"
#include "platform/values/Guid.h"

namespace tervane {

class TStringField : public TField {
  TERVANE_CLASS(TStringField, TField)

 public:
  explicit TStringField(TComponent* owner);

  // ftString or ftFixedChar.
  void SetFieldType(TFieldType type) override;
  Integer DataSize() const override { return Size() + 1; }
  // Fixed-length text (ftFixedChar).
  bool FixedChar() const { return fixedChar_; }
  void SetFixedChar(bool value);

  // Text longer than Size is cut at Size bytes, never inside a double-byte character.
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;
  // True when the text starts with T or Y (any case); writes "T" or "F".
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer size) const override;

 private:
  bool fixedChar_ = false;
};

// UTF-16 text of at most Size characters (never cut inside a surrogate pair). Its other buffer
// form is a WideString object.
class TWideStringField : public TStringField {
  TERVANE_CLASS(TWideStringField, TStringField)

 public:
  explicit TWideStringField(TComponent* owner);

  void SetFieldType(TFieldType type) override;
  Integer DataSize() const override { return (Size() + 1) * 2; }
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  WideString AsWideString() const override;
  void SetAsWideString(const WideString& value) override;
  void CopyValue(const void* source, void* dest, bool nativeFormat) const override;
  Integer ValueSize(bool nativeFormat) const override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

// A GUID in its 38-character text form.
class TGuidField : public TStringField {
  TERVANE_CLASS(TGuidField, TStringField)

 public:
  explicit TGuidField(TComponent* owner);

  void SetFieldType(TFieldType type) override;
  // EConvertError when the text is not a GUID; a null field reads as GUID_NULL.
  TGUID AsGuid() const;
  void SetAsGuid(const TGUID& value);

 protected:
  void CheckTypeSize(Integer size) const override;
};

class TNumericField : public TField {
  TERVANE_CLASS(TNumericField, TField)

 public:
  explicit TNumericField(TComponent* owner) : TField(owner) {}

 protected:
  // Text for an integer field: empty clears it, anything else must be a 64-bit integer and goes
  // through SetAsLargeInt with its range checks.
  void SetIntegerText(const AnsiString& value);
};

// 32-bit integers, and the base of the 16-bit and auto-increment kinds.
class TIntegerField : public TNumericField {
  TERVANE_CLASS(TIntegerField, TNumericField)

 public:
  explicit TIntegerField(TComponent* owner);

  Integer DataSize() const override;
  Integer MinValue() const { return minValue_; }
  void SetMinValue(Integer value) { minValue_ = value; }
  Integer MaxValue() const { return maxValue_; }
  void SetMaxValue(Integer value) { maxValue_ = value; }

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  // Rounded, halves to even.
  void SetAsFloat(double value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void SetRange(Integer minRange, Integer maxRange);
  bool ReadValue(Integer& value) const;

 private:
  void CheckRange(Int64 value) const;

  Integer minRange_;
  Integer maxRange_;
  Integer minValue_ = 0;
  Integer maxValue_ = 0;
};

class TSmallintField : public TIntegerField {
  TERVANE_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* owner);
};

class TWordField : public TIntegerField {
  TERVANE_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* owner);
};

// A value the server assigns (AutoGenerateValue arAutoInc).
class TAutoIncField : public TIntegerField {
  TERVANE_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TNumericField {
  TERVANE_CLASS(TLargeintField, TNumericField)

 public:
  explicit TLargeintField(TComponent* owner);

  Integer DataSize() const override { return 8; }
  Int64 MinValue() const { return minValue_; }
  void SetMinValue(Int64 value) { minValue_ = value; }
  Int64 MaxValue() const { return maxValue_; }
  void SetMaxValue(Int64 value) { maxValue_ = value; }

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

 private:
  bool ReadValue(Int64& value) const;

  Int64 minValue_ = 0;
  Int64 maxValue_ = 0;
};

class TFloatField : public TNumericField {
  TERVANE_CLASS(TFloatField, TNumericField)

 public:
  explicit TFloatField(TComponent* owner);

  Integer DataSize() const override { return 8; }
  // Money: shown in the currency format.
  bool IsCurrency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  // Significant digits of the display text (2 to 15).
  Integer Precision() const { return precision_; }
  void SetPrecision(Integer value);
  double MinValue() const { return minValue_; }
  void SetMinValue(double value) { minValue_ = value; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value) { maxValue_ = value; }

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  // Rounded, halves to even; ERangeError beyond the type.
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool ReadValue(double& value) const;

  bool currency_ = false;
  Integer precision_ = 15;
  double minValue_ = 0;
  double maxValue_ = 0;
};

// A money amount held as a double.
class TCurrencyField : public TFloatField {
  TERVANE_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* owner);
};

// A decimal of at most Precision digits with Size (the scale, 0 to 4 meaningful) decimals, read and
// written as Currency; its native form is a TBcd, its other form a Currency.
class TBCDField : public TNumericField {
  TERVANE_CLASS(TBCDField, TNumericField)

 public:
  explicit TBCDField(TComponent* owner);

  Integer DataSize() const override { return static_cast<Integer>(sizeof(TBcd)); }
  Integer ValueSize(bool nativeFormat) const override;
  bool IsCurrency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  // Digits in all; 0 leaves them unchecked.
  Integer Precision() const { return precision_; }
  void SetPrecision(Integer value);
  Currency MinValue() const { return minValue_; }
  void SetMinValue(Currency value) { minValue_ = value; }
  Currency MaxValue() const { return maxValue_; }
  void SetMaxValue(Currency value) { maxValue_ = value; }

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer size) const override;

 private:
  bool ReadValue(Currency& value) const;

  bool currency_ = false;
  Integer precision_ = 0;
  Currency minValue_;
  Currency maxValue_;
};

// A decimal of up to 64 digits (Precision) with Size decimals, held as a TBcd. A value with more
// whole digits than Precision - Size leaves room for raises the range error; extra decimals are
// dropped.
class TFMTBCDField : public TNumericField {
  TERVANE_CLASS(TFMTBCDField, TNumericField)

 public:
  explicit TFMTBCDField(TComponent* owner);

  Integer DataSize() const override { return static_cast<Integer>(sizeof(TBcd)); }
  bool IsCurrency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  Integer Precision() const { return precision_; }
  void SetPrecision(Integer value);

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer size) const override;

 private:
  bool ReadValue(TBcd& value) const;

  bool currency_ = false;
  Integer precision_ = 15;
};

class TBooleanField : public TField {
  TERVANE_CLASS(TBooleanField, TField)

 public:
  explicit TBooleanField(TComponent* owner);

  Integer DataSize() const override { return 2; }
  // The texts of true and false, "True;False" by default.
  const AnsiString& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const AnsiString& values);

  // The text of the value; reading text takes any leading part of either text (any case).
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

 private:
  bool ReadValue(bool& value) const;

  AnsiString displayValues_;
  AnsiString trueText_;
  AnsiString falseText_;
};

// A date and time; the date and time kinds keep only their part. Text follows DisplayFormat, or
// the short date (dates), the long time (times) or both (date-times).
class TDateTimeField : public TField {
  TERVANE_CLASS(TDateTimeField, TField)

 public:
  explicit TDateTimeField(TComponent* owner);

  Integer DataSize() const override { return 8; }
  Integer ValueSize(bool nativeFormat) const override;
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& format);

  AnsiString AsString() const override;
  // EConvertError from the date parser for text that is no date (time, date-time).
  void SetAsString(const AnsiString& value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool ReadValue(TDateTime& value) const;

  AnsiString displayFormat_;
};

class TDateField : public TDateTimeField {
  TERVANE_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* owner);
  Integer DataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField {
  TERVANE_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* owner);
  Integer DataSize() const override { return 4; }
};

class TSQLTimeStampField : public TField {
  TERVANE_CLASS(TSQLTimeStampField, TField)

 public:
  explicit TSQLTimeStampField(TComponent* owner);

  Integer DataSize() const override { return static_cast<Integer>(sizeof(TSQLTimeStamp)); }
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& format);

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool ReadValue(TSQLTimeStamp& value) const;

  AnsiString displayFormat_;
};

// Binary values. Text reads and writes the bytes as they are; the Variant is a byte array.
class TBinaryField : public TField {
  TERVANE_CLASS(TBinaryField, TField)

 public:
  explicit TBinaryField(TComponent* owner);

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer size) const override;
};

// Exactly Size bytes; shorter values are padded with zeros, longer ones cut.
class TBytesField : public TBinaryField {
  TERVANE_CLASS(TBytesField, TBinaryField)

 public:
  explicit TBytesField(TComponent* owner);
  Integer DataSize() const override { return Size(); }
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;
};

// Up to Size bytes, stored after their 16-bit length; longer values are cut.
class TVarBytesField : public TBinaryField {
  TERVANE_CLASS(TVarBytesField, TBinaryField)

 public:
  explicit TVarBytesField(TComponent* owner);
  Integer DataSize() const override { return Size() + 2; }
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;

 protected:
  void CheckTypeSize(Integer size) const override;
};

// A value of any Variant kind; its buffer form is a Variant object.
class TVariantField : public TField {
  TERVANE_CLASS(TVariantField, TField)

 public:
  explicit TVariantField(TComponent* owner);

  Integer DataSize() const override { return static_cast<Integer>(sizeof(Variant)); }
  void CopyValue(const void* source, void* dest, bool nativeFormat) const override;

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  WideString AsWideString() const override;
  void SetAsWideString(const WideString& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TBcd AsBCD() const override;
  void SetAsBCD(const TBcd& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

}  // namespace tervane
