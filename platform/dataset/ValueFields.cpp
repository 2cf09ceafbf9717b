/*
 * Converts dataset field values between the form kept in the record and the types callers ask for:
 * text, numbers, dates, bytes and variants. A field typically funnels its setters into one that
 * works in its own storage type, applies any limits or truncation and ends in SetData; its getters
 * start from GetData and convert outward. GetData returning false means the field is null. Typed
 * getters then give zero, false or an empty value, while the variant getters return Null, so
 * callers who must tell null from zero need the variant or IsNull. The objects hold only settings
 * such as limits, precision and display formats; the values themselves stay behind GetData and
 * SetData.
 */
#include "platform/dataset/ValueFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/MathErrors.h"
#include "platform/core/Unaligned.h"
#include "platform/dataset/DataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

using namespace db_text;

namespace {

// Text and binary sizes are bounded so that every buffer size stays far inside an Integer.
constexpr Integer kMaxValueSize = 1 << 28;

// Marked noreturn so that the helpers below may go straight on to their cast after a failed check
// without a second return path.
[[noreturn]] void RaiseRangeCheck() { throw ERangeError("Range check error"); }

// Raises instead of wrapping: 2147483648 is an error here, whereas a bare cast would turn it into
// a negative number.
Integer NarrowToInteger(Int64 value) {
  if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max()) RaiseRangeCheck();
  return static_cast<Integer>(value);
}

// Rounds halves to even; ERangeError for NaN, infinities and values beyond 64 bits.
Int64 RoundToInt64(double value) {
  // nearbyint follows the current rounding mode, which by default sends ties to the even
  // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  double rounded = std::nearbyint(value);
  // The upper bound is 2^63 and is excluded, because the largest Int64, 2^63 - 1, has no exact
  // double. The test must come before the cast, since casting an out-of-range double to an integer
  // is undefined in C++.
  if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
    RaiseRangeCheck();
  return static_cast<Int64>(rounded);
}

// The whole number nearest to a currency, halves to even.
Int64 CurrencyToInt64(Currency value) {
  // Works on the scaled integer so that no binary fraction can disturb a tie. Were Scale 10000,
  // raw 25000 would give whole 2 and twice 10000, a tie on an even number, so the result is 2; raw
  // 35000 gives whole 3, which is odd, and moves to 4.
  Int64 raw = value.Raw();
  Int64 whole = raw / Currency::Scale;
  Int64 rest = raw % Currency::Scale;
  Int64 twice = rest * 2;
  if (twice > Currency::Scale || (twice == Currency::Scale && (whole & 1) != 0)) ++whole;
  // Division truncates toward zero, so a negative amount has a negative rest and must be moved
  // away from zero separately: with Scale 10000, raw -35000 gives whole -3 and twice -10000, and
  // ends as -4. At most one of the two adjustments can fire, as twice has one sign.
  if (twice < -Currency::Scale || (twice == -Currency::Scale && (whole & 1) != 0)) --whole;
  return whole;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary of the ANSI code
// page (a double-byte character is never cut in half) and before any NUL.
std::size_t AnsiPrefixLength(const AnsiString& text, std::size_t limit) {
  // The scan has to start at the first byte, because a trail byte can have the same value as a
  // lead byte or a plain character and only its position tells them apart.
  const unsigned codePage = GetAnsiCodePage();
  std::size_t length = 0;
  while (length < text.size() && length < limit && text[length] != '\0') {
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(text[length]))) {
      // A lead byte whose partner falls outside the limit or the text is left out. For one
      // single-byte character followed by two double-byte ones and a limit of 4, the length goes
      // 1, 3 and stops there, giving 3.
      if (length + 1 >= limit || length + 1 >= text.size()) break;
      length += 2;
    } else {
      ++length;
    }
  }
  return length;
}

// The longest prefix of at most `limit` UTF-16 units that does not split a surrogate pair and
// stops before any NUL.
std::size_t WidePrefixLength(const WideString& text, std::size_t limit) {
  std::size_t length = 0;
  while (length < text.size() && length < limit && text[length] != u'\0') {
    bool high = text[length] >= 0xD800 && text[length] <= 0xDBFF;
    // Only a high surrogate directly followed by a low one counts as a pair; an unpaired surrogate
    // is taken as one unit. A pair with a limit of 1 gives length 0.
    if (high && length + 1 < text.size() && text[length + 1] >= 0xDC00 && text[length + 1] <= 0xDFFF) {
      if (length + 2 > limit) break;
      length += 2;
    } else {
      ++length;
    }
  }
  return length;
}

// Builds the largest number with the given digit counts, for use in range messages. With a point
// as separator, 3 and 2 give 999.99, while 0 and 2 give 0.99, since a zero whole part still needs
// one digit.
AnsiString Nines(Integer whole, Integer decimals) {
  AnsiString text(static_cast<std::size_t>(std::max<Integer>(whole, 1)), whole > 0 ? '9' : '0');
  if (decimals > 0) text += FormatSettings().DecimalSeparator + AnsiString(static_cast<std::size_t>(decimals), '9');
  return text;
}

}  // namespace

// TStringField

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataTypeValue(ftString);
  SetSize(20);
}

// Types other than the two listed are ignored without an error. The flag and the data type change
// together so that they cannot disagree after this call.
void TStringField::SetFieldType(TFieldType type) {
  if (type == ftString || type == ftFixedChar) {
    SetDataTypeValue(type);
    fixedChar_ = type == ftFixedChar;
  }
}

// The flag is stored whatever the type, but the type is switched only between the two plain string
// kinds, so a descendant using ftWideString or ftGuid keeps its own type.
void TStringField::SetFixedChar(bool value) {
  fixedChar_ = value;
  if (DataType() == ftString || DataType() == ftFixedChar) SetDataTypeValue(value ? ftFixedChar : ftString);
}

void TStringField::CheckTypeSize(Integer size) const {
  if (size < 0 || size > kMaxValueSize) DatabaseError(AnsiString(SInvalidFieldSize));
}

AnsiString TStringField::AsString() const {
  // The buffer is zeroed and one byte longer than the stored data, so the text is terminated even
  // if the record fills every byte.
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()) + 1, '\0');
  if (!GetData(buffer.data())) return {};
  // Size() caps the scan, so nothing past the declared length is returned; shorter text ends at
  // its first NUL.
  return AnsiString(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(Size())));
}

// Text longer than Size() is shortened without an error. Empty text is written as an empty value
// and does not call Clear, unlike in the numeric, boolean and date fields, so empty and null stay
// distinct here.
void TStringField::SetAsString(const AnsiString& value) {
  // The zero fill terminates short text and clears the rest of the slot. The copy below relies on
  // DataSize() being no smaller than Size().
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()), '\0');
  std::size_t length = AnsiPrefixLength(value, static_cast<std::size_t>(Size()));
  std::memcpy(buffer.data(), value.data(), length);
  SetData(buffer.data());
}

// The typed getters test IsNull first, because a null field reads as empty text, which is not a
// number or date to parse. Text that is present goes through the parser for the wanted type, and
// the matching setters format the value and hand it to SetAsString.
Integer TStringField::AsInteger() const { return IsNull() ? 0 : StrToInt(AsString()); }
void TStringField::SetAsInteger(Integer value) { SetAsString(IntToStr(value)); }
Int64 TStringField::AsLargeInt() const { return IsNull() ? 0 : StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(Int64 value) { SetAsString(IntToStr(value)); }
double TStringField::AsFloat() const { return IsNull() ? 0.0 : StrToFloat(AsString()); }
void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }
Currency TStringField::AsCurrency() const { return IsNull() ? Currency() : StrToCurr(AsString()); }
void TStringField::SetAsCurrency(Currency value) { SetAsString(CurrToStr(value)); }
TBcd TStringField::AsBCD() const { return IsNull() ? IntegerToBcd(0) : StrToBcd(AsString()); }
void TStringField::SetAsBCD(const TBcd& value) { SetAsString(BcdToStr(value)); }

bool TStringField::AsBoolean() const {
  AnsiString text = AsString();
  // Only the first character counts, in either case, so "Yes" and "true" are true while "1", "on"
  // and empty text are false. Null reads as empty text and so is false too.
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const { return IsNull() ? 0.0 : StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value)); }
TSQLTimeStamp TStringField::AsSQLTimeStamp() const {
  return IsNull() ? TSQLTimeStamp() : StrToSQLTimeStamp(AsString());
}
void TStringField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { SetAsString(SQLTimeStampToStr("", value)); }
TBytes TStringField::AsBytes() const { return TBytes::FromString(AsString()); }
void TStringField::SetAsBytes(const TBytes& value) { SetAsString(value.ToString()); }

Variant TStringField::GetAsVariant() const {
  // Null has to be tested separately, since AsString gives the same empty text for a null field
  // and an empty one.
  if (IsNull()) return Null();
  return Variant(AsString());
}

void TStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

// TWideStringField

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) { SetDataTypeValue(ftWideString); }

// Overrides the string rule so that a wide field cannot be turned into ftString or ftFixedChar,
// whose stored form differs.
void TWideStringField::SetFieldType(TFieldType type) {
  if (type == ftWideString) SetDataTypeValue(type);
}

Integer TWideStringField::ValueSize(bool nativeFormat) const {
  // In the non-native form the caller passes a WideString object, so the size is that of the
  // object and not of its characters.
  return nativeFormat ? DataSize() : static_cast<Integer>(sizeof(WideString));
}

void TWideStringField::CopyValue(const void* source, void* dest, bool nativeFormat) const {
  // Non-native values are live string objects and must be assigned. A bytewise copy would leave
  // two objects claiming the same character buffer.
  if (nativeFormat) {
    TStringField::CopyValue(source, dest, nativeFormat);
  } else {
    *static_cast<WideString*>(dest) = *static_cast<const WideString*>(source);
  }
}

WideString TWideStringField::AsWideString() const {
  WideString value;
  // The false argument asks for the non-native form, which is why the address of a WideString can
  // be passed instead of a raw character buffer.
  if (!GetData(&value, false)) return {};
  return value;
}

void TWideStringField::SetAsWideString(const WideString& value) {
  // Size() is counted in UTF-16 units here, so a character outside the basic plane uses two of
  // them and is dropped whole if only one is left.
  WideString stored = value.substr(0, WidePrefixLength(value, static_cast<std::size_t>(Size())));
  SetData(&stored, false);
}

AnsiString TWideStringField::AsString() const { return WideToAnsi(AsWideString()); }
// Conversion to UTF-16 comes first and truncation after it, so the limit applies to the converted
// units and not to the ANSI bytes.
void TWideStringField::SetAsString(const AnsiString& value) { SetAsWideString(AnsiToWide(value)); }

Variant TWideStringField::GetAsVariant() const {
  WideString value;
  // One GetData call both detects null and fetches the text, so the value is not read twice.
  if (!GetData(&value, false)) return Null();
  return Variant(std::move(value));
}

void TWideStringField::SetVarValue(const Variant& value) { SetAsWideString(value.AsWideString()); }

// TGuidField

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  SetDataTypeValue(ftGuid);
  // Replaces the 20 set by the base constructor. The braced text of a GUID takes 32 hex digits, 4
  // hyphens and 2 braces, 38 characters in all.
  SetSize(38);
}

void TGuidField::SetFieldType(TFieldType type) {
  if (type == ftGuid) SetDataTypeValue(type);
}

void TGuidField::CheckTypeSize(Integer size) const {
  // The length is fixed by the text format, so even a larger size is refused.
  if (size != 38) DatabaseError(AnsiString(SInvalidFieldSize));
}

// A null field gives GUID_NULL, which is also a storable value; callers who care about the
// difference must ask IsNull.
TGUID TGuidField::AsGuid() const { return IsNull() ? GUID_NULL : StringToGUID(AsString()); }
void TGuidField::SetAsGuid(const TGUID& value) { SetAsString(GUIDToString(value)); }

// TNumericField

void TNumericField::SetIntegerText(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  Int64 number = 0;
  if (!TryStrToInt64(value, number)) ConvertError(SInvalidIntegerValue, value);
  SetAsLargeInt(number);
}

// TIntegerField

TIntegerField::TIntegerField(TComponent* owner)
    : TNumericField(owner), minRange_(std::numeric_limits<Integer>::min()), maxRange_(std::numeric_limits<Integer>::max()) {
  // The base range starts as the full Integer range; the 16-bit descendants replace both the type
  // and the range in their own constructors, which run after this one.
  SetDataTypeValue(ftInteger);
}

void TIntegerField::SetRange(Integer minRange, Integer maxRange) {
  minRange_ = minRange;
  maxRange_ = maxRange;
}

// Must match the variable widths used in ReadValue and SetAsLargeInt, which pass raw addresses to
// GetData and SetData.
Integer TIntegerField::DataSize() const { return DataType() == ftSmallint || DataType() == ftWord ? 2 : 4; }

bool TIntegerField::ReadValue(Integer& value) const {
  // Two-byte types are read into a variable of their own width and then widened, because filling
  // half of an Integer would lose the sign. The bytes FF FF become -1 for ftSmallint and 65535 for
  // ftWord. On null the output must not be used.
  switch (DataType()) {
    case ftSmallint: {
      SmallInt small = 0;
      if (!GetData(&small)) return false;
      value = small;
      return true;
    }
    case ftWord: {
      Word word = 0;
      if (!GetData(&word)) return false;
      value = word;
      return true;
    }
    default:
      return GetData(&value);
  }
}

// Compares in 64 bits, before any narrowing. If both limits are zero they count as not set and the
// range from SetRange applies; with limits 0 and 10, the value 11 is rejected.
void TIntegerField::CheckRange(Int64 value) const {
  Int64 low = minRange_, high = maxRange_;
  if (minValue_ != 0 || maxValue_ != 0) {
    low = minValue_;
    high = maxValue_;
  }
  if (value < low || value > high) RangeError(IntToStr(value), IntToStr(low), IntToStr(high));
}

Integer TIntegerField::AsInteger() const {
  Integer value = 0;
  return ReadValue(value) ? value : 0;
}

void TIntegerField::SetAsInteger(Integer value) { SetAsLargeInt(value); }

Int64 TIntegerField::AsLargeInt() const { return AsInteger(); }

void TIntegerField::SetAsLargeInt(Int64 value) {
  // The check must precede the casts below: 40000 cast to a SmallInt would become -25536 and be
  // stored as if valid.
  CheckRange(value);
  switch (DataType()) {
    case ftSmallint: {
      auto small = static_cast<SmallInt>(value);
      SetData(&small);
      break;
    }
    case ftWord: {
      auto word = static_cast<Word>(value);
      SetData(&word);
      break;
    }
    default: {
      auto integer = static_cast<Integer>(value);
      SetData(&integer);
      break;
    }
  }
}

double TIntegerField::AsFloat() const { return AsInteger(); }

void TIntegerField::SetAsFloat(double value) {
  double rounded = std::nearbyint(value);
  // Written as a negated in-range test so that NaN, for which both comparisons are false, also
  // lands in the error branch. Values within 64 bits go on to SetAsLargeInt, which applies the
  // field's narrower limits.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
    // Picks the limits by the same rule as CheckRange, so that both errors quote the same bounds.
    // The message carries the value before rounding.
    Int64 low = minValue_ != 0 || maxValue_ != 0 ? minValue_ : minRange_;
    Int64 high = minValue_ != 0 || maxValue_ != 0 ? maxValue_ : maxRange_;
    RangeError(FloatToStr(value), IntToStr(low), IntToStr(high));
  }
  SetAsLargeInt(static_cast<Int64>(rounded));
}

AnsiString TIntegerField::AsString() const {
  Integer value = 0;
  // Null gives empty text and a stored zero gives "0". SetAsString turns empty text back into
  // null, so the text form survives a round trip.
  return ReadValue(value) ? IntToStr(value) : AnsiString();
}

void TIntegerField::SetAsString(const AnsiString& value) { SetIntegerText(value); }

TBcd TIntegerField::AsBCD() const { return IntegerToBcd(AsInteger()); }
void TIntegerField::SetAsBCD(const TBcd& value) { SetAsLargeInt(BcdToInt64(value)); }

Variant TIntegerField::GetAsVariant() const {
  Integer value = 0;
  // Reads through ReadValue and not AsInteger, which would make null look like 0.
  if (!ReadValue(value)) return Null();
  return Variant(value);
}

void TIntegerField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64()); }

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
  SetDataTypeValue(ftSmallint);
  // The narrower range is what keeps the SmallInt cast in SetAsLargeInt from losing bits when no
  // explicit limits are set.
  SetRange(std::numeric_limits<SmallInt>::min(), std::numeric_limits<SmallInt>::max());
}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
  SetDataTypeValue(ftWord);
  // Negative numbers are refused here, since a Word has no sign: -1 would otherwise be stored as
  // 65535.
  SetRange(0, std::numeric_limits<Word>::max());
}

// Keeps the full Integer range and four-byte storage of the base; only the type tag and the
// auto-generate setting differ.
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) {
  SetDataTypeValue(ftAutoInc);
  SetAutoGenerateValue(arAutoInc);
}

// TLargeintField

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) { SetDataTypeValue(ftLargeint); }

bool TLargeintField::ReadValue(Int64& value) const { return GetData(&value); }

Int64 TLargeintField::AsLargeInt() const {
  Int64 value = 0;
  return ReadValue(value) ? value : 0;
}

void TLargeintField::SetAsLargeInt(Int64 value) {
  // Limits apply only when at least one of them is non-zero. Otherwise no check is needed, as the
  // parameter already has the storage type.
  if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
    RangeError(IntToStr(value), IntToStr(minValue_), IntToStr(maxValue_));
  SetData(&value);
}

// Raises ERangeError when the stored number does not fit 32 bits, so a large key is never silently
// cut down.
Integer TLargeintField::AsInteger() const { return NarrowToInteger(AsLargeInt()); }
void TLargeintField::SetAsInteger(Integer value) { SetAsLargeInt(value); }
// A double holds whole numbers exactly only up to 2^53; 9007199254740993 comes back as
// 9007199254740992. Use AsLargeInt where the exact number matters.
double TLargeintField::AsFloat() const { return static_cast<double>(AsLargeInt()); }

void TLargeintField::SetAsFloat(double value) {
  double rounded = std::nearbyint(value);
  // The negated test also catches NaN, and the bound of 2^63 is excluded because it does not fit.
  // The message names the 64-bit range, as the field's own limits are checked only in
  // SetAsLargeInt.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
    RangeError(FloatToStr(value), IntToStr(std::numeric_limits<Int64>::min()), IntToStr(std::numeric_limits<Int64>::max()));
  SetAsLargeInt(static_cast<Int64>(rounded));
}

AnsiString TLargeintField::AsString() const {
  Int64 value = 0;
  return ReadValue(value) ? IntToStr(value) : AnsiString();
}

void TLargeintField::SetAsString(const AnsiString& value) { SetIntegerText(value); }

TBcd TLargeintField::AsBCD() const { return IntegerToBcd(AsLargeInt()); }
void TLargeintField::SetAsBCD(const TBcd& value) { SetAsLargeInt(BcdToInt64(value)); }

Variant TLargeintField::GetAsVariant() const {
  Int64 value = 0;
  if (!ReadValue(value)) return Null();
  return Variant(value);
}

void TLargeintField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64()); }

// TFloatField

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataTypeValue(ftFloat); }

// Out-of-range requests are pulled to the nearest bound without an error: 0 becomes 2 and 20
// becomes 15. Fifteen is the number of decimal digits a double is sure to preserve.
void TFloatField::SetPrecision(Integer value) { precision_ = std::clamp<Integer>(value, 2, 15); }

bool TFloatField::ReadValue(double& value) const { return GetData(&value); }

double TFloatField::AsFloat() const {
  double value = 0;
  return ReadValue(value) ? value : 0.0;
}

void TFloatField::SetAsFloat(double value) {
  if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
    RangeError(FloatToStr(value), FloatToStr(minValue_), FloatToStr(maxValue_));
  SetData(&value);
}

Integer TFloatField::AsInteger() const { return NarrowToInteger(RoundToInt64(AsFloat())); }
void TFloatField::SetAsInteger(Integer value) { SetAsFloat(value); }
Int64 TFloatField::AsLargeInt() const { return RoundToInt64(AsFloat()); }
void TFloatField::SetAsLargeInt(Int64 value) { SetAsFloat(static_cast<double>(value)); }

AnsiString TFloatField::AsString() const {
  double value = 0;
  return ReadValue(value) ? FloatToStr(value) : AnsiString();
}

void TFloatField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TryStrToFloat(value, number)) ConvertError(SInvalidFloatValue, value);
  SetAsFloat(number);
}

// Text for editing uses FloatToStr and ignores the precision, so opening and saving a value does
// not cut it to its display form. Only display text honours the currency flag and precision_.
void TFloatField::GetText(AnsiString& text, bool displayText) const {
  double value = 0;
  if (!ReadValue(value)) {
    text.clear();
  } else if (!displayText) {
    text = FloatToStr(value);
  } else if (currency_) {
    // The number of decimals comes from the current locale settings and not from the field.
    text = FloatToStrF(value, TFloatFormat::ffCurrency, precision_, FormatSettings().CurrencyDecimals);
  } else {
    text = FloatToStrF(value, TFloatFormat::ffGeneral, precision_, 0);
  }
}

TBcd TFloatField::AsBCD() const { return DoubleToBcd(AsFloat()); }
void TFloatField::SetAsBCD(const TBcd& value) { SetAsFloat(BcdToDouble(value)); }

Variant TFloatField::GetAsVariant() const {
  double value = 0;
  if (!ReadValue(value)) return Null();
  return Variant(value);
}

void TFloatField::SetVarValue(const Variant& value) { SetAsFloat(value.AsDouble()); }

// Storage and arithmetic stay those of a double; only the type tag and the display text are those
// of money.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataTypeValue(ftCurrency);
  SetCurrency(true);
}

// TBCDField

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataTypeValue(ftBCD);
  SetSize(4);
}

Integer TBCDField::ValueSize(bool nativeFormat) const {
  // The record form and the exchanged form differ: callers pass a Currency, and DataSize() is the
  // size of the stored form only.
  return nativeFormat ? DataSize() : static_cast<Integer>(sizeof(Currency));
}

void TBCDField::CheckTypeSize(Integer size) const {
  if (size < 0 || size > 32) DatabaseError(AnsiString(SInvalidFieldSize));
}

// Clamped like the float precision, but 0 is allowed here.
void TBCDField::SetPrecision(Integer value) { precision_ = std::clamp<Integer>(value, 0, MaxBcdDigits); }

// Passing false selects the Currency form, so the conversion from the stored form happens below
// GetData. The write in SetAsCurrency must use the same flag.
bool TBCDField::ReadValue(Currency& value) const { return GetData(&value, false); }

Currency TBCDField::AsCurrency() const {
  Currency value;
  return ReadValue(value) ? value : Currency();
}

void TBCDField::SetAsCurrency(Currency value) {
  // The raw scaled integers are compared with zero to see whether limits were set; the range test
  // itself compares Currency values and includes both ends.
  if ((minValue_.Raw() != 0 || maxValue_.Raw() != 0) && (value < minValue_ || value > maxValue_))
    RangeError(CurrToStr(value), CurrToStr(minValue_), CurrToStr(maxValue_));
  SetData(&value, false);
}

AnsiString TBCDField::AsString() const {
  Currency value;
  return ReadValue(value) ? CurrToStr(value) : AnsiString();
}

void TBCDField::SetAsString(const AnsiString& value) {
  // Empty text clears the field before any parsing, so it never counts as a malformed number.
  if (value.empty()) {
    Clear();
    return;
  }
  Currency number;
  if (!TryStrToCurr(value, number)) ConvertError(SInvalidFloatValue, value);
  SetAsCurrency(number);
}

// Uses the integer rounding of CurrencyToInt64 and not a detour through double, so large amounts
// keep their exact whole part.
Integer TBCDField::AsInteger() const { return NarrowToInteger(CurrencyToInt64(AsCurrency())); }
void TBCDField::SetAsInteger(Integer value) { SetAsCurrency(Currency::FromInt64(value)); }
Int64 TBCDField::AsLargeInt() const { return CurrencyToInt64(AsCurrency()); }
void TBCDField::SetAsLargeInt(Int64 value) { SetAsCurrency(Currency::FromInt64(value)); }
double TBCDField::AsFloat() const { return CurrToDouble(AsCurrency()); }
void TBCDField::SetAsFloat(double value) { SetAsCurrency(DoubleToCurr(value)); }
TBcd TBCDField::AsBCD() const { return CurrToBcd(AsCurrency()); }
void TBCDField::SetAsBCD(const TBcd& value) { SetAsCurrency(BcdToCurr(value)); }

Variant TBCDField::GetAsVariant() const {
  Currency value;
  if (!ReadValue(value)) return Null();
  return Variant(value);
}

void TBCDField::SetVarValue(const Variant& value) { SetAsCurrency(value.AsCurrency()); }

// TFMTBCDField

TFMTBCDField::TFMTBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataTypeValue(ftFMTBcd);
  SetSize(8);
}

void TFMTBCDField::CheckTypeSize(Integer size) const {
  // The scale cannot exceed the total number of digits a TBcd can hold.
  if (size < 0 || size > MaxBcdDigits) DatabaseError(AnsiString(SInvalidFieldSize));
}

void TFMTBCDField::SetPrecision(Integer value) { precision_ = std::clamp<Integer>(value, 0, MaxBcdDigits); }

// Exchanges the TBcd itself, with no Currency step between, so digits that a Currency has no room
// for are kept.
bool TFMTBCDField::ReadValue(TBcd& value) const { return GetData(&value); }

TBcd TFMTBCDField::AsBCD() const {
  TBcd value;
  return ReadValue(value) ? value : IntegerToBcd(0);
}

void TFMTBCDField::SetAsBCD(const TBcd& value) {
  TBcd stored = value;
  // The value is fitted to the field's digits only when a precision is set and is at least as
  // large as the scale; otherwise it is stored as given. This is why stored starts as a copy.
  if (precision_ > 0 && precision_ >= Size() && !NormalizeBcd(value, stored, precision_, Size())) {
    // With precision 5 and scale 2 the bounds read -999.99 to 999.99, as three digits remain
    // before the separator. With both at 2 they read -0.99 to 0.99.
    AnsiString limit = Nines(precision_ - Size(), Size());
    RangeError(BcdToStr(value), "-" + limit, limit);
  }
  SetData(&stored);
}

AnsiString TFMTBCDField::AsString() const {
  TBcd value;
  return ReadValue(value) ? BcdToStr(value) : AnsiString();
}

void TFMTBCDField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  TBcd number;
  if (!TryStrToBcd(value, number)) ConvertError(SInvalidFloatValue, value);
  SetAsBCD(number);
}

// Goes through AsLargeInt so that a number beyond 32 bits raises in NarrowToInteger and does not
// wrap.
Integer TFMTBCDField::AsInteger() const { return NarrowToInteger(AsLargeInt()); }
void TFMTBCDField::SetAsInteger(Integer value) { SetAsBCD(IntegerToBcd(value)); }
Int64 TFMTBCDField::AsLargeInt() const { return BcdToInt64(AsBCD()); }
void TFMTBCDField::SetAsLargeInt(Int64 value) { SetAsBCD(IntegerToBcd(value)); }
double TFMTBCDField::AsFloat() const { return BcdToDouble(AsBCD()); }
void TFMTBCDField::SetAsFloat(double value) { SetAsBCD(DoubleToBcd(value)); }
// A Currency has a smaller range and fewer decimals than a TBcd, so AsBCD or AsString is the
// choice for exact values.
Currency TFMTBCDField::AsCurrency() const { return BcdToCurr(AsBCD()); }
void TFMTBCDField::SetAsCurrency(Currency value) { SetAsBCD(CurrToBcd(value)); }

Variant TFMTBCDField::GetAsVariant() const {
  TBcd value;
  if (!ReadValue(value)) return Null();
  return VarFMTBcdCreate(value);
}

void TFMTBCDField::SetVarValue(const Variant& value) { SetAsBCD(value.AsBcd()); }

// TBooleanField

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
  SetDataTypeValue(ftBoolean);
  // Goes through the setter so that the combined string and its two halves are filled together.
  SetDisplayValues(AnsiString(STextTrue) + ";" + AnsiString(STextFalse));
}

void TBooleanField::SetDisplayValues(const AnsiString& values) {
  displayValues_ = values;
  // Splits at the first semicolon only: "Yes;No" gives Yes and No, "A;B;C" gives A and "B;C", and
  // "Yes" alone leaves the false text empty.
  std::size_t separator = values.find(';');
  if (separator == AnsiString::npos) {
    trueText_ = values;
    falseText_.clear();
  } else {
    trueText_ = values.substr(0, separator);
    falseText_ = values.substr(separator + 1);
  }
  // A field may have no dataset yet, as during construction. Once it has one, the dataset is told,
  // because the text shown for existing values has changed.
  if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

bool TBooleanField::ReadValue(bool& value) const {
  // The record keeps a 16-bit word, so the value is read into a Word and not a bool. Any non-zero
  // word counts as true, while writing uses 1.
  Word stored = 0;
  if (!GetData(&stored)) return false;
  value = stored != 0;
  return true;
}

bool TBooleanField::AsBoolean() const {
  bool value = false;
  // Null and false both give false here; GetAsVariant keeps them apart.
  return ReadValue(value) && value;
}

void TBooleanField::SetAsBoolean(bool value) {
  Word stored = value ? 1 : 0;
  SetData(&stored);
}

AnsiString TBooleanField::AsString() const {
  bool value = false;
  if (!ReadValue(value)) return {};
  return value ? trueText_ : falseText_;
}

void TBooleanField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  auto startsText = [&value](const AnsiString& text) {
    // Accepts any leading part of a display text, ignoring case: with True and False, "t" and
    // "TRU" are true, while "Truex" is too long and matches neither.
    return value.size() <= text.size() && AnsiSameText(value, text.substr(0, value.size()));
  };
  // The false text is tried first and so wins when both texts share a beginning: with
  // "Active;Archived", entering "A" stores false.
  if (startsText(falseText_)) {
    SetAsBoolean(false);
  } else if (startsText(trueText_)) {
    SetAsBoolean(true);
  } else {
    ConvertError(SInvalidBoolValue, value);
  }
}

Variant TBooleanField::GetAsVariant() const {
  bool value = false;
  if (!ReadValue(value)) return Null();
  return Variant(value);
}

void TBooleanField::SetVarValue(const Variant& value) { SetAsBoolean(value.AsBoolean()); }

// TDateTimeField

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { SetDataTypeValue(ftDateTime); }

Integer TDateTimeField::ValueSize(bool nativeFormat) const {
  // The non-native size is that of the TDateTime callers pass, whatever layout the record uses for
  // a date, a time or both.
  return nativeFormat ? DataSize() : static_cast<Integer>(sizeof(TDateTime));
}

void TDateTimeField::SetDisplayFormat(const AnsiString& format) {
  displayFormat_ = format;
  if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

// Passing false hides the stored layout, so the date, time and combined types share this reader
// and the writer in SetAsDateTime.
bool TDateTimeField::ReadValue(TDateTime& value) const { return GetData(&value, false); }

TDateTime TDateTimeField::AsDateTime() const {
  TDateTime value = 0;
  // Null gives 0.0, which is itself a valid TDateTime, so test IsNull where the difference
  // matters.
  return ReadValue(value) ? value : 0.0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) { SetData(&value, false); }
double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

TSQLTimeStamp TDateTimeField::AsSQLTimeStamp() const {
  TDateTime value = 0;
  return ReadValue(value) ? DateTimeToSQLTimeStamp(value) : TSQLTimeStamp();
}

void TDateTimeField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { SetAsDateTime(SQLTimeStampToDateTime(value)); }

void TDateTimeField::GetText(AnsiString& text, bool displayText) const {
  TDateTime value = 0;
  if (!ReadValue(value)) {
    text.clear();
    return;
  }
  AnsiString format;
  // The custom format applies to display text only. Edit text takes the standard format for the
  // type, which is the kind of text SetAsString parses.
  if (displayText && !displayFormat_.empty()) {
    format = displayFormat_;
  } else if (DataType() == ftDate) {
    format = FormatSettings().ShortDateFormat;
  } else if (DataType() == ftTime) {
    format = FormatSettings().LongTimeFormat;
  } else {
    format = "c";
  }
  text = FormatDateTime(format, value);
}

AnsiString TDateTimeField::AsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

void TDateTimeField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // Parsing follows the data type just as GetText does, so a time field takes a bare time and a
  // date field a bare date.
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(value));
      break;
    default:
      SetAsDateTime(StrToDateTime(value));
      break;
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime value = 0;
  if (!ReadValue(value)) return Null();
  return VarFromDateTime(value);
}

void TDateTimeField::SetVarValue(const Variant& value) { SetAsDateTime(VarToDateTime(value)); }

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { SetDataTypeValue(ftDate); }
// The date and time classes change only the type tag; the base class reads it to choose the text
// format and the parser.
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { SetDataTypeValue(ftTime); }

// TSQLTimeStampField

TSQLTimeStampField::TSQLTimeStampField(TComponent* owner) : TField(owner) { SetDataTypeValue(ftTimeStamp); }

void TSQLTimeStampField::SetDisplayFormat(const AnsiString& format) {
  displayFormat_ = format;
  if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

bool TSQLTimeStampField::ReadValue(TSQLTimeStamp& value) const { return GetData(&value); }

TSQLTimeStamp TSQLTimeStampField::AsSQLTimeStamp() const {
  TSQLTimeStamp value;
  return ReadValue(value) ? value : TSQLTimeStamp();
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
  // A stamp that names no date or time never reaches the record.
  TDateTime check = 0;
  // The TDateTime in check is used only for validation; the stamp is stored as given and is not
  // rebuilt from the converted value.
  if (!TrySQLTimeStampToDateTime(value, check)) SQLTimeStampToDateTime(value);
  SetData(&value);
}

TDateTime TSQLTimeStampField::AsDateTime() const {
  TSQLTimeStamp value;
  // Null is answered before the conversion, because a default stamp need not name a date that can
  // be converted.
  return ReadValue(value) ? SQLTimeStampToDateTime(value) : 0.0;
}

// Conversion leads to SetAsSQLTimeStamp, so values that arrive as a date, a float, text or a
// variant all pass its validity test.
void TSQLTimeStampField::SetAsDateTime(TDateTime value) { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(value)); }
double TSQLTimeStampField::AsFloat() const { return AsDateTime(); }
void TSQLTimeStampField::SetAsFloat(double value) { SetAsDateTime(value); }

void TSQLTimeStampField::GetText(AnsiString& text, bool displayText) const {
  TSQLTimeStamp value;
  if (!ReadValue(value)) {
    text.clear();
    return;
  }
  // Edit text passes an empty format in place of displayFormat_, so a custom display pattern does
  // not affect the text that AsString returns.
  text = SQLTimeStampToStr(displayText ? displayFormat_ : AnsiString(), value);
}

AnsiString TSQLTimeStampField::AsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

void TSQLTimeStampField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsSQLTimeStamp(StrToSQLTimeStamp(value));
}

Variant TSQLTimeStampField::GetAsVariant() const {
  TSQLTimeStamp value;
  if (!ReadValue(value)) return Null();
  return VarSQLTimeStampCreate(value);
}

void TSQLTimeStampField::SetVarValue(const Variant& value) { SetAsSQLTimeStamp(VarToSQLTimeStamp(value)); }

// TBinaryField

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) {}

void TBinaryField::CheckTypeSize(Integer size) const {
  if (size < 0 || size > kMaxValueSize) DatabaseError(AnsiString(SInvalidFieldSize));
}

AnsiString TBinaryField::AsString() const { return AsBytes().ToString(); }
void TBinaryField::SetAsString(const AnsiString& value) { SetAsBytes(TBytes::FromString(value)); }

Variant TBinaryField::GetAsVariant() const {
  if (IsNull()) return Null();
  return Variant(AsBytes());
}

void TBinaryField::SetVarValue(const Variant& value) {
  // An array is taken as bytes directly. Anything else is converted to text first, and the
  // characters of that text become the bytes.
  if (VarIsArray(value)) {
    SetAsBytes(value.AsBytes());
  } else {
    SetAsString(value.AsString());
  }
}

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) {
  SetDataTypeValue(ftBytes);
  SetSize(16);
}

// Returns the full Size() bytes, padding included, because the length originally written is not
// recorded. A null field gives an empty result.
TBytes TBytesField::AsBytes() const {
  TBytes value(static_cast<std::size_t>(Size()));
  // With a size of zero there are no bytes to fetch, so GetData is not given a pointer into an
  // empty buffer.
  if (Size() == 0) return value;
  if (!GetData(value.Data())) return {};
  return value;
}

void TBytesField::SetAsBytes(const TBytes& value) {
  // Short values are padded with zeros and long ones are cut: for size 4, the bytes 1, 2 are
  // stored as 1, 2, 0, 0. The extra byte keeps the buffer non-empty, and its pointer usable, when
  // the size is zero.
  std::vector<Byte> buffer(static_cast<std::size_t>(Size()) + 1, 0);
  std::memcpy(buffer.data(), value.Data(), std::min(value.Length(), static_cast<std::size_t>(Size())));
  SetData(buffer.data());
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) {
  SetDataTypeValue(ftVarBytes);
  SetSize(16);
}

void TVarBytesField::CheckTypeSize(Integer size) const {
  // The length is stored in a 16-bit prefix, whose largest value is 65535.
  if (size < 0 || size > 65535) DatabaseError(AnsiString(SInvalidFieldSize));
}

TBytes TVarBytesField::AsBytes() const {
  std::vector<Byte> buffer(static_cast<std::size_t>(DataSize()), 0);
  if (!GetData(buffer.data())) return {};
  // The first two bytes hold the length and the data follows at offset 2. The prefix is read from
  // a plain byte buffer, which promises no alignment for a Word.
  Word length = ReadUnaligned<Word>(buffer.data());
  // A stored length above Size() is cut back, so the copy does not run past the data part of the
  // buffer. This counts on DataSize() covering the prefix as well as Size() bytes.
  length = static_cast<Word>(std::min<Integer>(length, Size()));
  return TBytes(buffer.data() + 2, length);
}

void TVarBytesField::SetAsBytes(const TBytes& value) {
  std::vector<Byte> buffer(static_cast<std::size_t>(DataSize()), 0);
  // The smaller of the two lengths is taken before the cast; as Size() is at most 65535, the Word
  // cannot overflow. Storing the length lets AsBytes return short values without padding.
  auto length = static_cast<Word>(std::min(value.Length(), static_cast<std::size_t>(Size())));
  WriteUnaligned<Word>(buffer.data(), length);
  if (length > 0) std::memcpy(buffer.data() + 2, value.Data(), length);
  SetData(buffer.data());
}

// TVariantField

TVariantField::TVariantField(TComponent* owner) : TField(owner) { SetDataTypeValue(ftVariant); }

// A Variant may own strings or arrays, so it is assigned and not copied bytewise. The format flag
// is ignored because both forms are the same object.
void TVariantField::CopyValue(const void* source, void* dest, bool) const {
  *static_cast<Variant*>(dest) = *static_cast<const Variant*>(source);
}

Variant TVariantField::GetAsVariant() const {
  Variant value;
  // A field with no value yields an explicit Null, which the typed getters below recognise with
  // VarIsNull before converting.
  if (!GetData(&value)) return Null();
  return value;
}

// Stores the variant with the type it came with, so a field can hold a number in one record and
// text in the next; conversion is left to the getters.
void TVariantField::SetVarValue(const Variant& value) { SetData(&value); }

AnsiString TVariantField::AsString() const { return VarToStr(GetAsVariant()); }
void TVariantField::SetAsString(const AnsiString& value) { SetVarValue(Variant(value)); }
WideString TVariantField::AsWideString() const { return VarToWideStr(GetAsVariant()); }
void TVariantField::SetAsWideString(const WideString& value) { SetVarValue(Variant(value)); }

Integer TVariantField::AsInteger() const {
  // The variant is fetched once and kept, so the null test and the conversion look at the same
  // value. The other typed getters follow the same pattern.
  Variant value = GetAsVariant();
  return VarIsNull(value) ? 0 : value.AsInteger();
}
void TVariantField::SetAsInteger(Integer value) { SetVarValue(Variant(value)); }

Int64 TVariantField::AsLargeInt() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? 0 : value.AsInt64();
}
void TVariantField::SetAsLargeInt(Int64 value) { SetVarValue(Variant(value)); }

double TVariantField::AsFloat() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? 0.0 : value.AsDouble();
}
void TVariantField::SetAsFloat(double value) { SetVarValue(Variant(value)); }

Currency TVariantField::AsCurrency() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? Currency() : value.AsCurrency();
}
void TVariantField::SetAsCurrency(Currency value) { SetVarValue(Variant(value)); }

TBcd TVariantField::AsBCD() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? IntegerToBcd(0) : value.AsBcd();
}
void TVariantField::SetAsBCD(const TBcd& value) { SetVarValue(VarFMTBcdCreate(value)); }

bool TVariantField::AsBoolean() const {
  Variant value = GetAsVariant();
  // The null test comes first, and the short circuit keeps a Null from reaching the boolean
  // conversion.
  return !VarIsNull(value) && value.AsBoolean();
}
void TVariantField::SetAsBoolean(bool value) { SetVarValue(Variant(value)); }

TDateTime TVariantField::AsDateTime() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? 0.0 : VarToDateTime(value);
}
void TVariantField::SetAsDateTime(TDateTime value) { SetVarValue(VarFromDateTime(value)); }

TSQLTimeStamp TVariantField::AsSQLTimeStamp() const {
  Variant value = GetAsVariant();
  return VarIsNull(value) ? TSQLTimeStamp() : VarToSQLTimeStamp(value);
}
void TVariantField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { SetVarValue(VarSQLTimeStampCreate(value)); }

TBytes TVariantField::AsBytes() const {
  Variant value = GetAsVariant();
  if (VarIsNull(value)) return {};
  // Byte arrays are returned as they are; any other kind of value is turned into text and that
  // text into bytes, as TBinaryField does on input.
  return VarIsArray(value) ? value.AsBytes() : TBytes::FromString(value.AsString());
}
void TVariantField::SetAsBytes(const TBytes& value) { SetVarValue(Variant(value)); }

}  // namespace tervane
