/*
 * Implements a dynamically typed value: a type tag beside a std::variant that holds the data. The
 * tag decides which alternative is read, so the two must change together. Conversions to integers,
 * currency and, for many kinds, boolean go through ExactNumber, which turns the value into decimal
 * digits so that rounding and range checks are exact; failures end in CastError or OverflowError,
 * which name both types. The comparison operators all rest on VarCompareValue, which picks a
 * common ground for the two kinds and may raise when a conversion fails. An array belongs to one
 * variant, and copying the variant copies it.
 */
#include "platform/values/Variant.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "platform/numbers/DecimalDigits.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

// Gives the helpers below, which are not members, access to a variant's tag and storage.
class VariantAccess {
 public:
  using ArrayData = Variant::ArrayData;
  using Storage = Variant::Storage;

  static const Storage& Value(const Variant& v) { return v.value_; }
  static Storage& Value(Variant& v) { return v.value_; }
  // Tag and value are not checked against each other: the caller must pass the alternative that
  // the Stored readers below expect for this tag.
  static Variant Make(TVarType type, Storage value) {
    Variant v;
    v.vtype_ = type;
    v.value_ = std::move(value);
    return v;
  }
};

namespace {

using ArrayData = VariantAccess::ArrayData;

// Tells which kinds are held in the Int64 alternative, whatever their own sign: Byte, Word,
// LongWord and Boolean are among them. UInt64 has its own alternative because its upper half does
// not fit an Int64.
bool IsSignedStored(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varBoolean:
      return true;
    default:
      return false;
  }
}

// Boolean shares the integer storage but is left out here, so it does not count as a number.
bool IsIntegerKind(TVarType t) { return t != varBoolean && (IsSignedStored(t) || t == varUInt64); }
bool IsFloatKind(TVarType t) { return t == varSingle || t == varDouble; }
bool IsTextKind(TVarType t) { return t == varString || t == varOleStr; }
bool IsNumberKind(TVarType t) { return IsIntegerKind(t) || IsFloatKind(t) || t == varCurrency || t == varFMTBcd; }
bool IsDateKind(TVarType t) { return t == varDate || t == varSQLTimeStamp; }

// These readers expect the tag to be checked first; std::get throws std::bad_variant_access when
// the storage holds another alternative.
Int64 StoredInt(const Variant& v) { return std::get<Int64>(VariantAccess::Value(v)); }
UInt64 StoredUInt(const Variant& v) { return std::get<UInt64>(VariantAccess::Value(v)); }
double StoredDouble(const Variant& v) { return std::get<double>(VariantAccess::Value(v)); }
Currency StoredCurrency(const Variant& v) { return std::get<Currency>(VariantAccess::Value(v)); }
const AnsiString& StoredAnsi(const Variant& v) { return std::get<AnsiString>(VariantAccess::Value(v)); }
const WideString& StoredWide(const Variant& v) { return std::get<WideString>(VariantAccess::Value(v)); }
const TBcd& StoredBcd(const Variant& v) { return std::get<TBcd>(VariantAccess::Value(v)); }
const TSQLTimeStamp& StoredStamp(const Variant& v) { return std::get<TSQLTimeStamp>(VariantAccess::Value(v)); }
const ArrayData& StoredArray(const Variant& v) { return *std::get<std::shared_ptr<ArrayData>>(VariantAccess::Value(v)); }
ArrayData& StoredArray(Variant& v) { return *std::get<std::shared_ptr<ArrayData>>(VariantAccess::Value(v)); }

// The value for an error message; never raises.
std::string ValueForMessage(const Variant& v) {
  // Kinds without a text (empty, null, arrays, objects) give an empty string, and ConversionText
  // then leaves the value out. Texts are quoted, so an empty text still shows as ''.
  TVarType t = v.VType();
  if (t == varString) return "'" + StoredAnsi(v) + "'";
  if (t == varOleStr) return "'" + WideToAnsi(StoredWide(v)) + "'";
  if (t == varUInt64) return std::to_string(StoredUInt(v));
  if (IsSignedStored(t)) return std::to_string(StoredInt(v));
  if (IsFloatKind(t) || t == varDate) return DoubleForMessage(StoredDouble(v));
  // Currency is an integer scaled by 10000: a raw 12345 reads 1.2345.
  if (t == varCurrency) return TDecimalDigits::FromScaled(StoredCurrency(v).Raw(), 4).ToPlainText('.');
  if (t == varFMTBcd) {
    // This runs while another error is being built; a BCD value that cannot be written must not
    // replace that error with its own.
    try {
      return BcdToStr(StoredBcd(v), TFormatSettings());
    } catch (const Exception&) {
      return {};
    }
  }
  if (t == varSQLTimeStamp) {
    const TSQLTimeStamp& s = StoredStamp(v);
    return std::to_string(s.Year) + "-" + std::to_string(s.Month) + "-" + std::to_string(s.Day) + " " +
           std::to_string(s.Hour) + ":" + std::to_string(s.Minute) + ":" + std::to_string(s.Second) + "." +
           std::to_string(s.Fractions);
  }
  return {};
}

// Builds, for example, "Could not convert variant of type (String) into type (Integer): 'abc'".
std::string ConversionText(const char* what, const Variant& v, TVarType target) {
  std::string text = std::string(what) + " variant of type (" + VarTypeAsText(v.VType()) + ") into type (" +
                     VarTypeAsText(target) + ")";
  std::string value = ValueForMessage(v);
  return value.empty() ? text : text + ": " + value;
}

[[noreturn]] void CastError(const Variant& v, TVarType target) {
  throw EVariantTypeCastError(ConversionText("Could not convert", v, target));
}

[[noreturn]] void OverflowError(const Variant& v, TVarType target) {
  throw EVariantOverflowError(ConversionText("Overflow while converting", v, target));
}

// The exact number a variant stands for: integers, currency and BCD exactly, floats and dates by
// their exact binary value, booleans as -1 and 0, empty as 0, text read as an integer (decimal or
// hexadecimal) or a decimal number. Raises for any other kind and for NaN or an infinity.
TDecimalDigits ExactNumber(const Variant& v, TVarType target) {
  TVarType t = v.VType();
  if (t == varEmpty) return {};
  // Must come before the IsSignedStored test, which is true for Boolean as well and would pass on
  // the stored integer instead of -1.
  if (t == varBoolean) return TDecimalDigits::FromInt64(StoredInt(v) ? -1 : 0);
  if (t == varUInt64) return TDecimalDigits::FromUInt64(StoredUInt(v));
  if (IsSignedStored(t)) return TDecimalDigits::FromInt64(StoredInt(v));
  if (IsFloatKind(t) || t == varDate) {
    double value = StoredDouble(v);
    // NaN stands for no number and is a failed cast; an infinity is a number too large for the
    // digits and counts as an overflow.
    if (std::isnan(value)) CastError(v, target);
    if (std::isinf(value)) OverflowError(v, target);
    return TDecimalDigits::FromDouble(value);
  }
  if (t == varCurrency) return TDecimalDigits::FromScaled(StoredCurrency(v).Raw(), 4);
  if (t == varFMTBcd) {
    TDecimalDigits d;
    try {
      // Written with default settings and read back with '.', so the user's decimal separator
      // plays no part.
      TDecimalDigits::Parse(BcdToStr(StoredBcd(v), TFormatSettings()), '.', false, d);
    } catch (const EBcdException&) {
      CastError(v, target);
    }
    return d;
  }
  if (t == varSQLTimeStamp) {
    TDateTime value = 0;
    if (!TrySQLTimeStampToDateTime(StoredStamp(v), value)) CastError(v, target);
    return TDecimalDigits::FromDouble(value);
  }
  if (IsTextKind(t)) {
    AnsiString text = t == varString ? StoredAnsi(v) : WideToAnsi(StoredWide(v));
    Int64 integer = 0;
    if (TryStrToInt64(text, integer)) return TDecimalDigits::FromInt64(integer);
    TDecimalDigits d;
    // Text is read with the decimal separator of the current settings, unlike the BCD branch
    // above.
    if (TDecimalDigits::Parse(Trim(text), FormatSettings().DecimalSeparator, true, d)) return d;
  }
  // Null, arrays and objects end here, as does text that is no number.
  CastError(v, target);
}

// The whole number nearest the variant (halves to even) within [min, max].
TDecimalDigits RangedIntegerDigits(const Variant& v, TVarType target, const TDecimalDigits& min,
                                   const TDecimalDigits& max) {
  TDecimalDigits d = ExactNumber(v, target);
  // Rounding comes before the range check, so for a Byte 255.4 becomes 255 and passes, while 255.5
  // goes to the even 256 and overflows. Halves below are treated alike: 2.5 gives 2 and 3.5 gives
  // 4.
  d.Round(-1, 0, TRoundMode::HalfToEven);
  if (d.Compare(min) < 0 || d.Compare(max) > 0) OverflowError(v, target);
  return d;
}

Int64 RangedInt64(const Variant& v, TVarType target, Int64 min, Int64 max) {
  // A stored integer needs no rounding: only the range is checked (the common case, kept fast).
  if (IsSignedStored(v.VType()) && v.VType() != varBoolean) {
    Int64 value = StoredInt(v);
    if (value < min || value > max) OverflowError(v, target);
    return value;
  }
  TDecimalDigits d = RangedIntegerDigits(v, target, TDecimalDigits::FromInt64(min), TDecimalDigits::FromInt64(max));
  Int64 value = 0;
  // The digits are whole and within the bounds by now, so the outcome of the conversion is not
  // tested.
  d.ToInt64(value);
  return value;
}

UInt64 RangedUInt64(const Variant& v, TVarType target) {
  TDecimalDigits d = RangedIntegerDigits(v, target, TDecimalDigits(),
                                         TDecimalDigits::FromUInt64(std::numeric_limits<UInt64>::max()));
  UInt64 value = 0;
  // Gathers the digits from the highest power down to the units: 307 grows as 3, 30, 307. The
  // range check above keeps the sum within 64 bits.
  for (int power = d.Exponent - 1; power >= 0; --power) value = value * 10 + static_cast<UInt64>(d.DigitAt(power));
  return value;
}

AnsiString DateText(TDateTime value) {
  // A value without a whole day prints as a time alone: 0.5 gives only the time, 1.5 the date and
  // the time.
  if (std::trunc(value) == 0) return TimeToStr(value);
  return DateTimeToStr(value);
}

// The monotonic form of a date-time: before 1899-12-30 the fraction counts forward from the day.
double Chronological(TDateTime value) {
  double whole = std::trunc(value);
  // For -1.25 this gives -1 + 0.25 = -0.75 and for -1.75 it gives -0.25, so a quarter into the day
  // sorts before three quarters. The raw numbers would sort the other way round.
  return whole + std::fabs(value - whole);
}

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

TVariantRelationship FromOrder(int order) {
  return order < 0 ? TVariantRelationship::vrLessThan
                   : (order > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual);
}

// Locale order of two texts (the user's locale, case-sensitive); as UTF-16 when either is.
int CompareTextsByLocale(const Variant& a, const Variant& b) {
  // Both sides must be texts, which the caller has checked: the ANSI branch reads the stored
  // strings without a conversion.
  int order = a.VType() == varOleStr || b.VType() == varOleStr
                  ? WideCompareStr(a.AsWideString(), b.AsWideString())
                  : AnsiCompareStr(StoredAnsi(a), StoredAnsi(b));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// One side may be a text or a boolean. A text that reads as no number raises a cast error here
// instead of comparing as unequal.
int CompareNumbers(const Variant& a, const Variant& b) {
  // Infinities sort beyond every finite number; NaN is handled by the caller.
  auto infinity = [](const Variant& v) {
    if (!IsFloatKind(v.VType())) return 0;
    double value = StoredDouble(v);
    return std::isinf(value) ? (value < 0 ? -1 : 1) : 0;
  };
  int ia = infinity(a), ib = infinity(b);
  // Has to be settled before ExactNumber, which raises for an infinity. Two infinities of the same
  // sign rank alike and compare equal.
  if (ia != 0 || ib != 0) return ia < ib ? -1 : (ia > ib ? 1 : 0);
  // Exact digits keep apart what doubles would merge: the Int64 9007199254740993 is greater than
  // the Double 9007199254740992, though both become the same double.
  return ExactNumber(a, varDouble).Compare(ExactNumber(b, varDouble));
}

bool IsNaN(const Variant& v) { return IsFloatKind(v.VType()) && std::isnan(StoredDouble(v)); }

TVariantRelationship CompareArrays(const Variant& a, const Variant& b) {
  // Also catches an array against something that is no array, so the two reads below meet arrays
  // of one element type only.
  if (a.VType() != b.VType()) return TVariantRelationship::vrNotEqual;
  const ArrayData& x = StoredArray(a);
  const ArrayData& y = StoredArray(b);
  // Just one of the two containers is in use for an element type, and the other is empty on both
  // sides. The low bounds are not compared: 0..2 and 1..3 with the same elements are equal.
  if (x.bytes != y.bytes || x.items.size() != y.items.size()) return TVariantRelationship::vrNotEqual;
  for (std::size_t i = 0; i < x.items.size(); ++i)
    if (!VarSameValue(x.items[i], y.items[i])) return TVariantRelationship::vrNotEqual;
  return TVariantRelationship::vrEqual;
}

// The zero of a kind's family, standing in for an empty variant.
Variant ZeroLike(const Variant& other) {
  // Null, arrays and objects have been dealt with by VarCompareValue before it asks for a zero, so
  // the last line only has to serve numbers.
  TVarType t = other.VType();
  if (IsTextKind(t)) return Variant(AnsiString());
  if (t == varBoolean) return Variant(false);
  if (IsDateKind(t)) return VarFromDateTime(0);
  return Variant(Int64{0});
}

}  // namespace

// ---- Variant

Variant::Variant(const Variant& other) : vtype_(other.vtype_), value_(other.value_) {
  // Copying the storage has only shared the pointer; the array is duplicated here, so that
  // PutElement on one variant does not show in the other.
  if (auto* array = std::get_if<std::shared_ptr<ArrayData>>(&value_)) *array = std::make_shared<ArrayData>(**array);
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (value_.index() != other.value_.index() || std::holds_alternative<std::shared_ptr<ArrayData>>(other.value_)) {
    // Copied first: `other` may be an element of the array held here, and arrays are values
    // whose copy gets elements of its own.
    Variant copy(other);
    // The move cannot throw, so a copy that fails above leaves this variant as it was.
    return *this = std::move(copy);
  }
  // A value of the kind already held reuses its storage (a text keeps its buffer); the storage
  // is left as it was when the copy fails.
  value_ = other.value_;
  // Set after the value: if copying the value throws, the old tag still fits the old storage.
  vtype_ = other.vtype_;
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    vtype_ = other.vtype_;
    value_ = std::move(other.value_);
    // Without this reset a moved-from array would keep its tag over a null pointer, which
    // StoredArray would then dereference.
    other.vtype_ = varEmpty;
    other.value_ = std::monostate();
  }
  return *this;
}

Variant::Variant(const TBytes& bytes) : vtype_(varArray | varByte) {
  auto data = std::make_shared<ArrayData>();
  data->elementType = varByte;
  data->bytes.assign(bytes.begin(), bytes.end());
  value_ = std::move(data);
}

Integer Variant::AsInteger() const {
  return static_cast<Integer>(RangedInt64(*this, varInteger, std::numeric_limits<Integer>::min(),
                                          std::numeric_limits<Integer>::max()));
}

Int64 Variant::AsInt64() const {
  return RangedInt64(*this, varInt64, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max());
}

UInt64 Variant::AsUInt64() const { return RangedUInt64(*this, varUInt64); }

// Reads each kind directly instead of through ExactNumber, so NaN and infinities pass unchanged,
// and integers beyond 2 to the 53rd may lose their last digits. Null, arrays and objects end in
// the cast error.
double Variant::AsDouble() const {
  TVarType t = vtype_;
  if (t == varEmpty) return 0;
  if (IsFloatKind(t) || t == varDate) return StoredDouble(*this);
  if (t == varBoolean) return StoredInt(*this) ? -1.0 : 0.0;
  if (t == varUInt64) return static_cast<double>(StoredUInt(*this));
  if (IsSignedStored(t)) return static_cast<double>(StoredInt(*this));
  if (t == varCurrency) return CurrToDouble(StoredCurrency(*this));
  if (t == varFMTBcd) {
    try {
      return BcdToDouble(StoredBcd(*this));
    } catch (const EBcdException&) {
      CastError(*this, varDouble);
    }
  }
  if (t == varSQLTimeStamp) {
    TDateTime value = 0;
    if (!TrySQLTimeStampToDateTime(StoredStamp(*this), value)) CastError(*this, varDouble);
    return value;
  }
  if (IsTextKind(t)) {
    double value = 0;
    if (TryStrToFloat(AsString(), value)) return value;
  }
  CastError(*this, varDouble);
}

Currency Variant::AsCurrency() const {
  TDecimalDigits d = ExactNumber(*this, varCurrency);
  // Four decimals, halves to even: a BCD 1.00005 becomes 1.0000 and 1.00015 becomes 1.0002. A
  // Double is judged by its exact binary value, which is rarely a true half.
  d.Round(-1, 4, TRoundMode::HalfToEven);
  Int64 raw = 0;
  // Fails when the value times 10000 does not fit an Int64, roughly beyond 922 trillion.
  if (!d.ToScaledInt64(4, raw)) OverflowError(*this, varCurrency);
  return Currency::FromRaw(raw);
}

bool Variant::AsBoolean() const {
  if (vtype_ == varBoolean) return StoredInt(*this) != 0;
  if (IsTextKind(vtype_)) {
    bool value = false;
    if (!TryStrToBool(AsString(), value)) CastError(*this, varBoolean);
    return value;
  }
  // NaN counts as true because it is not zero; it has to be caught here, since ExactNumber refuses
  // it.
  if (IsNaN(*this)) return true;
  // No rounding takes place: 0.001 is true. Empty has no digits and is false, while Null raises.
  return !ExactNumber(*this, varBoolean).IsZero();
}

TDateTime Variant::AsDateTime() const {
  if (vtype_ == varDate) return StoredDouble(*this);
  if (IsTextKind(vtype_)) {
    TDateTime value = 0;
    if (!TryStrToDateTime(AsString(), value)) CastError(*this, varDate);
    return value;
  }
  if (vtype_ == varSQLTimeStamp) {
    TDateTime value = 0;
    if (!TrySQLTimeStampToDateTime(StoredStamp(*this), value)) CastError(*this, varDate);
    return value;
  }
  if (vtype_ == varEmpty || vtype_ == varBoolean || IsNumberKind(vtype_)) {
    // A number is taken as a count of days with the time as its fraction. AsDouble would name
    // Double as the target in its error, so the error is raised again with Date.
    try {
      return AsDouble();
    } catch (const EVariantTypeCastError&) {
      CastError(*this, varDate);
    }
  }
  CastError(*this, varDate);
}

AnsiString Variant::AsString() const {
  TVarType t = vtype_;
  switch (t) {
    case varEmpty: return {};
    case varString: return StoredAnsi(*this);
    case varOleStr: return WideToAnsi(StoredWide(*this));
    case varBoolean: return BoolToStr(StoredInt(*this) != 0, true);
    case varUInt64: return UIntToStr(StoredUInt(*this));
    // A Single is stored widened to a double, so 0.1 is held as about 0.10000000149; seven
    // significant digits bring back 0.1.
    case varSingle: return FloatToStrF(StoredDouble(*this), TFloatFormat::ffGeneral, 7, 0);
    case varDouble: return FloatToStr(StoredDouble(*this));
    case varCurrency: return CurrToStr(StoredCurrency(*this));
    default: break;
  }
  // Boolean shares this storage but has left through the switch above, so only integers arrive
  // here.
  if (IsSignedStored(t)) return IntToStr(StoredInt(*this));
  // Formatting errors of these kinds are turned into the variant's own cast error, so that callers
  // have one class to catch.
  try {
    if (t == varDate) return DateText(StoredDouble(*this));
    if (t == varFMTBcd) return BcdToStr(StoredBcd(*this));
    if (t == varSQLTimeStamp) return SQLTimeStampToStr("", StoredStamp(*this));
  } catch (const EConvertError&) {
    CastError(*this, varString);
  } catch (const EBcdException&) {
    CastError(*this, varString);
  }
  // Null raises here, as do arrays and objects; VarToStr is the form that turns Null into an empty
  // text.
  CastError(*this, varString);
}

WideString Variant::AsWideString() const {
  if (vtype_ == varOleStr) return StoredWide(*this);
  try {
    return AnsiToWide(AsString());
  } catch (const EVariantTypeCastError&) {
    // Raised again so that the message names OleStr, the type asked for, and not the String step
    // in between.
    CastError(*this, varOleStr);
  }
}

TBcd Variant::AsBcd() const {
  if (vtype_ == varFMTBcd) return StoredBcd(*this);
  try {
    // Floats are taken before the general path, because ExactNumber would give the full binary
    // expansion: 0.1 as a Double would start 0.1000000000000000055.
    if (vtype_ == varDouble) return DoubleToBcd(StoredDouble(*this));
    if (vtype_ == varSingle)
      return StrToBcd(FloatToStrF(StoredDouble(*this), TFloatFormat::ffGeneral, 7, 0, TFormatSettings()),
                      TFormatSettings());
    if (vtype_ == varDate) return DoubleToBcd(StoredDouble(*this));
    // Written with '.' and read under default settings, so the result does not depend on the
    // user's separator.
    return StrToBcd(ExactNumber(*this, varFMTBcd).ToPlainText('.'), TFormatSettings());
  } catch (const EBcdOverflowException&) {
    OverflowError(*this, varFMTBcd);
  }
}

TSQLTimeStamp Variant::AsSQLTimeStamp() const {
  if (vtype_ == varSQLTimeStamp) return StoredStamp(*this);
  // Empty gives a default stamp and does not pass through date-time zero as a number would.
  if (vtype_ == varEmpty) return {};
  if (IsTextKind(vtype_)) {
    TSQLTimeStamp stamp;
    if (!TryStrToSQLTimeStamp(AsString(), stamp, FormatSettings())) CastError(*this, varSQLTimeStamp);
    return stamp;
  }
  TDateTime value = 0;
  // Other kinds go by way of a date-time. Both a failed cast to Date and a date-time that the
  // stamp cannot take are reported as a failed cast to SQLTimeStamp.
  try {
    value = AsDateTime();
    return DateTimeToSQLTimeStamp(value);
  } catch (const EConvertError&) {
    CastError(*this, varSQLTimeStamp);
  } catch (const EVariantTypeCastError&) {
    CastError(*this, varSQLTimeStamp);
  }
}

TBytes Variant::AsBytes() const {
  // Only a Byte array qualifies; an array of variants raises even if each element would fit a
  // byte.
  if (vtype_ != (varArray | varByte)) CastError(*this, varArray | varByte);
  const ArrayData& data = StoredArray(*this);
  return TBytes(data.bytes.data(), data.bytes.size());
}

// Returns the element by value: changing the result does not change the array, which takes
// PutElement.
Variant Variant::GetElement(int index) const {
  if (!VarIsArray(*this)) throw EVariantInvalidOpError("Variant is not an array");
  const ArrayData& data = StoredArray(*this);
  // Widened before subtracting, since index 2147483647 with a low bound of -1 would overflow an
  // int. With a low bound of 1, index 3 gives offset 2.
  long long offset = static_cast<long long>(index) - data.lowBound;
  std::size_t count = data.elementType == varByte ? data.bytes.size() : data.items.size();
  if (offset < 0 || offset >= static_cast<long long>(count))
    throw EVariantBadIndexError("Variant or safe array index out of bounds: " + std::to_string(index));
  // Byte arrays hold plain bytes, so the variant for the element is made on request.
  if (data.elementType == varByte) return Variant(data.bytes[static_cast<std::size_t>(offset)]);
  return data.items[static_cast<std::size_t>(offset)];
}

// The value may be this very array: assignment to an element copies an array before storing it, so
// the element receives a snapshot and no cycle arises.
void Variant::PutElement(int index, const Variant& value) {
  if (!VarIsArray(*this)) throw EVariantInvalidOpError("Variant is not an array");
  ArrayData& data = StoredArray(*this);
  long long offset = static_cast<long long>(index) - data.lowBound;
  std::size_t count = data.elementType == varByte ? data.bytes.size() : data.items.size();
  if (offset < 0 || offset >= static_cast<long long>(count))
    throw EVariantBadIndexError("Variant or safe array index out of bounds: " + std::to_string(index));
  // The value is converted and checked before the byte is written, so 256 or an unreadable text
  // raises and leaves the element unchanged.
  if (data.elementType == varByte)
    data.bytes[static_cast<std::size_t>(offset)] = static_cast<Byte>(RangedInt64(value, varByte, 0, 255));
  else
    data.items[static_cast<std::size_t>(offset)] = value;
}

bool operator==(const Variant& a, const Variant& b) { return VarSameValue(a, b); }
// Some pairs have no order and give vrNotEqual, such as Null against a number, NaN, or two
// different arrays. For them all four order operators are false, so !(a < b) does not imply a >=
// b.
bool operator<(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrLessThan;
}
bool operator>(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrGreaterThan;
}
bool operator<=(const Variant& a, const Variant& b) {
  TVariantRelationship r = VarCompareValue(a, b);
  return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
}
bool operator>=(const Variant& a, const Variant& b) {
  TVariantRelationship r = VarCompareValue(a, b);
  return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
}

// ---- free functions

Variant Null() { return VariantAccess::Make(varNull, std::monostate()); }
Variant Unassigned() { return Variant(); }
Variant VarFMTBcdCreate(const TBcd& value) { return Variant(value); }
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value) { return Variant(value); }
// Holds a bare pointer: copies of the variant refer to the same object, and its lifetime remains
// the caller's concern.
Variant VarFromObject(TObject* object) { return VariantAccess::Make(varByRef, object); }

TObject* VarToObject(const Variant& value) {
  if (value.VType() != varByRef) CastError(value, varByRef);
  return std::get<TObject*>(VariantAccess::Value(value));
}

TVarType VarType(const Variant& value) { return value.VType(); }
bool VarIsNull(const Variant& value) { return value.VType() == varNull; }
bool VarIsEmpty(const Variant& value) { return value.VType() == varEmpty; }
// An object variant whose pointer is null counts as clear too. The tag is tested first because
// VarToObject raises for other kinds.
bool VarIsClear(const Variant& value) {
  return value.VType() == varEmpty || value.VType() == varNull ||
         (value.VType() == varByRef && VarToObject(value) == nullptr);
}
bool VarIsStr(const Variant& value) { return IsTextKind(value.VType()); }
bool VarIsOrdinal(const Variant& value) { return IsIntegerKind(value.VType()) || value.VType() == varBoolean; }
// Wider than IsFloatKind: Currency and BCD count as well, since they can carry a fraction.
bool VarIsFloat(const Variant& value) {
  return IsFloatKind(value.VType()) || value.VType() == varCurrency || value.VType() == varFMTBcd;
}
// Booleans and dates are not numeric here, although both convert to numbers.
bool VarIsNumeric(const Variant& value) { return IsNumberKind(value.VType()); }
bool VarIsArray(const Variant& value) { return (value.VType() & varArray) != 0; }
bool VarIsFMTBcd(const Variant& value) { return value.VType() == varFMTBcd; }
bool VarIsSQLTimeStamp(const Variant& value) { return value.VType() == varSQLTimeStamp; }

AnsiString VarTypeAsText(TVarType type) {
  AnsiString prefix;
  if (type & varArray) prefix = "Array ";
  if (type == varByRef) return "ByRef";
  // The mask removes the array flag, so varArray | varByte reads "Array Byte".
  switch (type & varTypeMask) {
    case varEmpty: return prefix + "Empty";
    case varNull: return prefix + "Null";
    case varSmallint: return prefix + "Smallint";
    case varInteger: return prefix + "Integer";
    case varSingle: return prefix + "Single";
    case varDouble: return prefix + "Double";
    case varCurrency: return prefix + "Currency";
    case varDate: return prefix + "Date";
    case varOleStr: return prefix + "OleStr";
    case varBoolean: return prefix + "Boolean";
    case varVariant: return prefix + "Variant";
    case varShortInt: return prefix + "ShortInt";
    case varByte: return prefix + "Byte";
    case varWord: return prefix + "Word";
    case varLongWord: return prefix + "LongWord";
    case varInt64: return prefix + "Int64";
    case varUInt64: return prefix + "UInt64";
    case varString: return prefix + "String";
    case varFMTBcd: return prefix + "FMTBcd";
    case varSQLTimeStamp: return prefix + "SQLTimeStamp";
    default: return prefix + "Unknown";
  }
}

void VarClear(Variant& value) { value = Variant(); }

AnsiString VarToStr(const Variant& value) { return VarIsNull(value) ? AnsiString() : value.AsString(); }

AnsiString VarToStrDef(const Variant& value, const AnsiString& defaultValue) {
  // The default replaces Null only; an Empty variant gives an empty text.
  return VarIsNull(value) ? defaultValue : value.AsString();
}

WideString VarToWideStr(const Variant& value) { return VarIsNull(value) ? WideString() : value.AsWideString(); }
TDateTime VarToDateTime(const Variant& value) { return value.AsDateTime(); }
TBcd VarToBcd(const Variant& value) { return value.AsBcd(); }
TSQLTimeStamp VarToSQLTimeStamp(const Variant& value) { return value.AsSQLTimeStamp(); }

Variant VarAsType(const Variant& value, TVarType type) {
  // These two targets accept a value of any kind and discard it.
  if (type == varEmpty) return Variant();
  if (type == varNull) return Null();
  // Comes before the refusals below, so an array or an object asked for its own type is returned
  // and not refused.
  if (value.VType() == type) return value;
  if (VarIsNull(value) || VarIsArray(value) || value.VType() == varByRef) CastError(value, type);
  switch (type) {
    // RangedInt64 has checked the bounds, so the cast cannot cut the value off; the cast's type
    // selects the constructor for the narrow kind.
    case varShortInt: return Variant(static_cast<std::int8_t>(RangedInt64(value, type, -128, 127)));
    case varByte: return Variant(static_cast<std::uint8_t>(RangedInt64(value, type, 0, 255)));
    case varSmallint: return Variant(static_cast<std::int16_t>(RangedInt64(value, type, -32768, 32767)));
    case varWord: return Variant(static_cast<std::uint16_t>(RangedInt64(value, type, 0, 65535)));
    case varInteger: return Variant(value.AsInteger());
    case varLongWord: return Variant(static_cast<std::uint32_t>(RangedInt64(value, type, 0, 4294967295LL)));
    case varInt64: return Variant(value.AsInt64());
    case varUInt64: return Variant(value.AsUInt64());
    case varSingle: {
      double d = value.AsDouble();
      // A finite value beyond a Single's range, such as 1e39, overflows, while NaN and infinities
      // convert as they are.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) OverflowError(value, type);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(value.AsDouble());
    case varCurrency: return Variant(value.AsCurrency());
    case varDate: return VarFromDateTime(value.AsDateTime());
    case varBoolean: return Variant(value.AsBoolean());
    case varString: return Variant(value.AsString());
    case varOleStr: return Variant(value.AsWideString());
    case varFMTBcd: return Variant(value.AsBcd());
    case varSQLTimeStamp: return Variant(value.AsSQLTimeStamp());
    default: CastError(value, type);
  }
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  TVarType ta = a.VType(), tb = b.VType();
  // Null equals only Null; even against Empty the answer is vrNotEqual. The tests that follow
  // depend on their order, each relying on the kinds already settled above it.
  if (ta == varNull || tb == varNull)
    return ta == tb ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  if (ta == varEmpty && tb == varEmpty) return TVariantRelationship::vrEqual;
  // Comes before the handling of Empty, so an array against Empty is unequal and ZeroLike is never
  // asked for the zero of an array.
  if (VarIsArray(a) || VarIsArray(b)) return CompareArrays(a, b);
  if (ta == varByRef || tb == varByRef) {
    // Objects are compared by identity, not by content.
    bool same = ta == tb && VarToObject(a) == VarToObject(b);
    return same ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  }
  // Empty takes the zero of the other side, so it equals 0, False and an empty text. The second
  // call cannot come back here, as ZeroLike never returns Empty.
  if (ta == varEmpty) return VarCompareValue(ZeroLike(b), b);
  if (tb == varEmpty) return VarCompareValue(a, ZeroLike(a));
  // NaN is unequal to everything, itself included, and must be settled before CompareNumbers,
  // where ExactNumber would raise.
  if (IsNaN(a) || IsNaN(b)) return TVariantRelationship::vrNotEqual;

  // Two texts are ordered as texts even when both hold digits: '10' sorts before '9'.
  if (IsTextKind(ta) && IsTextKind(tb)) return FromOrder(CompareTextsByLocale(a, b));
  // Compared as 0 and 1, which puts False before True; through ExactNumber True would be -1 and
  // sort first.
  if (ta == varBoolean && tb == varBoolean) return FromOrder(Sign(StoredInt(a) != 0, StoredInt(b) != 0));
  if (IsDateKind(ta) || IsDateKind(tb)) {
    // A date against anything reads the other side as a date.
    return FromOrder(Sign(Chronological(a.AsDateTime()), Chronological(b.AsDateTime())));
  }
  if (IsTextKind(ta) && tb == varBoolean) return FromOrder(Sign(a.AsBoolean(), StoredInt(b) != 0));
  if (ta == varBoolean && IsTextKind(tb)) return FromOrder(Sign(StoredInt(a) != 0, b.AsBoolean()));
  // A boolean against a number ends here and counts as -1 or 0, so True equals -1 and not 1.
  return FromOrder(CompareNumbers(a, b));
}

bool VarSameValue(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}

Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType) {
  if (elementType != varByte && elementType != varVariant)
    throw EVariantInvalidOpError("Variant arrays hold Byte or Variant elements, not " + VarTypeAsText(elementType));
  // Widened so that extreme bounds cannot overflow. 0..-1 gives a count of 0 and an empty array,
  // which VarArrayOf needs for an empty list; 0..-2 gives -1 and is refused.
  long long count = static_cast<long long>(highBound) - lowBound + 1;
  if (count < 0) throw EVariantBadIndexError("Invalid array bounds " + std::to_string(lowBound) + ".." + std::to_string(highBound));
  auto data = std::make_shared<ArrayData>();
  data->elementType = elementType;
  data->lowBound = lowBound;
  // Bytes start at zero and variant elements start Empty.
  if (elementType == varByte)
    data->bytes.resize(static_cast<std::size_t>(count));
  else
    data->items.resize(static_cast<std::size_t>(count));
  return VariantAccess::Make(varArray | elementType, std::move(data));
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  Variant result = VarArrayCreate(0, static_cast<int>(values.size()) - 1, varVariant);
  int index = 0;
  for (const Variant& value : values) result.PutElement(index++, value);
  return result;
}

int VarArrayDimCount(const Variant& value) { return VarIsArray(value) ? 1 : 0; }

int VarArrayLowBound(const Variant& value, int dimension) {
  if (!VarIsArray(value)) throw EVariantInvalidOpError("Variant is not an array");
  if (dimension != 1) throw EVariantBadIndexError("Variant array has no dimension " + std::to_string(dimension));
  return StoredArray(value).lowBound;
}

int VarArrayHighBound(const Variant& value, int dimension) {
  // Also does the checks for this function: it raises for a value that is no array and for a
  // dimension other than 1.
  int low = VarArrayLowBound(value, dimension);
  const ArrayData& data = StoredArray(value);
  std::size_t count = data.elementType == varByte ? data.bytes.size() : data.items.size();
  // An empty array gives one less than its low bound, so a loop from low to high does not run.
  return low + static_cast<int>(count) - 1;
}

Byte* VarArrayLock(Variant& value) {
  if (value.VType() != (varArray | varByte)) CastError(value, varArray | varByte);
  ArrayData& data = StoredArray(value);
  // Points at the variant's own bytes, the first being the element at the low bound. The pointer
  // ends with the array, so it must not be used after the variant is cleared, destroyed or
  // assigned another value.
  return data.bytes.empty() ? nullptr : data.bytes.data();
}

// There is nothing to release: VarArrayLock hands out a pointer and records no lock.
void VarArrayUnlock(Variant&) {}

}  // namespace tervane
