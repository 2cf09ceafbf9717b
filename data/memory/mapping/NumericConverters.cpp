// Conversions among integers, booleans, doubles, currency, BCD and the date-time types.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/BcdDigits.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/core/Unaligned.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

// The largest whole number a currency holds: its stored integer is the value times 10000.
constexpr Int64 kMaxCurrencyUnits = 922337203685477LL;
// 2^63: doubles at or beyond it (or below -2^63) have no int64.
constexpr double kTwoPow63 = 9223372036854775808.0;

[[noreturn]] void RaiseOutOfRange(const AnsiString& text) {
  throw EDataMappingError("Value is out of range: " + text);
}
[[noreturn]] void RaiseCannotConvert(const AnsiString& text) {
  throw EDataMappingError("Value cannot be converted: " + text);
}
[[noreturn]] void RaiseInvalidScale(const AnsiString& text) { throw EDataMappingError(text + " has invalid scale"); }

constexpr bool IsIntegerType(Word t) {
  return t == dtInt8 || t == dtUInt8 || t == dtInt16 || t == dtUInt16 || t == dtInt32 || t == dtUInt32 ||
         t == dtInt64;
}
// dtMoney is stored as a double here, unlike dtCurrency, which is an integer scaled by 10000.
constexpr bool IsFloatType(Word t) { return t == dtFloat || t == dtMoney; }
constexpr bool IsNumericType(Word t) {
  return IsIntegerType(t) || IsFloatType(t) || t == dtBoolean || t == dtCurrency || t == dtBcd;
}
constexpr bool IsDateTimeType(Word t) { return t == dtDate || t == dtTime || t == dtDateTime || t == dtSQLTimeStamp; }

struct IntRange {
  Int64 min;
  Int64 max;
};

// Bounds are inclusive. Types not listed get the full 64-bit range, so a range check against
// dtInt64 cannot fail.
IntRange RangeOf(Word type) {
  switch (type) {
    case dtInt8: return {-128, 127};
    case dtUInt8: return {0, 255};
    case dtInt16: return {-32768, 32767};
    case dtUInt16: return {0, 65535};
    case dtInt32: return {-2147483647LL - 1, 2147483647LL};
    case dtUInt32: return {0, 4294967295LL};
    default: return {std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max()};
  }
}

// Writes a value known to fit.
void WriteInteger(Word type, Int64 value, void* dest) {
  // The casts drop high bits without an error, so callers must have compared the value with
  // RangeOf first. The destination may be unaligned.
  switch (type) {
    case dtInt8: WriteUnaligned(dest, static_cast<ShortInt>(value)); break;
    case dtUInt8: WriteUnaligned(dest, static_cast<Byte>(value)); break;
    case dtInt16: WriteUnaligned(dest, static_cast<SmallInt>(value)); break;
    case dtUInt16: WriteUnaligned(dest, static_cast<Word>(value)); break;
    case dtInt32: WriteUnaligned(dest, static_cast<Integer>(value)); break;
    case dtUInt32: WriteUnaligned(dest, static_cast<LongWord>(value)); break;
    default: WriteUnaligned(dest, value); break;
  }
}

// A boolean comes back as its raw 16-bit word, not reduced to 0 or -1, so later code must treat
// any non-zero value as true.
Int64 ReadInteger(Word type, const void* source) {
  switch (type) {
    case dtInt8: return ReadUnaligned<ShortInt>(source);
    case dtUInt8: return ReadUnaligned<Byte>(source);
    case dtInt16: return ReadUnaligned<SmallInt>(source);
    case dtUInt16: return ReadUnaligned<Word>(source);
    case dtInt32: return ReadUnaligned<Integer>(source);
    case dtUInt32: return ReadUnaligned<LongWord>(source);
    case dtBoolean: return ReadUnaligned<SmallInt>(source);
    default: return ReadUnaligned<Int64>(source);
  }
}

void WriteBoolean(bool value, void* dest) { WriteUnaligned(dest, static_cast<SmallInt>(value ? -1 : 0)); }

// Digits of the whole part, from the first non-zero one.
int BcdIntegerDigits(const TBcd& bcd) {
  // Leading zeros are skipped: 0012.5 has precision 5 and scale 1, so whole is 4, the first
  // non-zero digit is at index 2 and the result is 2. A value below 1 gives 0.
  int whole = bcd.Precision - BcdScale(bcd);
  for (int i = 0; i < whole; ++i) {
    if (BcdDigit(bcd, i) != 0) return whole - i;
  }
  return 0;
}

// The value times 10^places, fraction digits beyond `places` dropped; false on 64-bit overflow.
bool BcdToScaledInt64(const TBcd& bcd, int places, Int64& result) {
  const bool negative = IsBcdNegative(bcd);
  // The negative side reaches one further, to 2^63, so the smallest Int64 can be produced.
  const UInt64 limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  const int scale = BcdScale(bcd);
  // The whole digits plus at most `places` fraction digits. For 12.34567 with places 4 this is 2 +
  // 4, and the accumulator ends at 123456.
  const int used = bcd.Precision - scale + std::min(scale, places);
  UInt64 acc = 0;
  auto push = [&](int digit) {
    // Tests before multiplying, so acc * 10 + digit can neither exceed the limit nor wrap the
    // unsigned accumulator.
    if (acc > (limit - static_cast<UInt64>(digit)) / 10) return false;
    acc = acc * 10 + static_cast<UInt64>(digit);
    return true;
  };
  for (int i = 0; i < used; ++i) {
    if (!push(BcdDigit(bcd, i))) return false;
  }
  // Pads a shorter fraction with zeros: 1.5 with places 4 collects 15 and then three zeros, giving
  // 15000.
  for (int i = scale; i < places; ++i) {
    if (!push(0)) return false;
  }
  // Negating while still unsigned lets a magnitude of 2^63 through, which a signed negation could
  // not represent.
  result = negative ? static_cast<Int64>(0 - acc) : static_cast<Int64>(acc);
  return true;
}

bool BcdWholePartIsZero(const TBcd& bcd) { return BcdIntegerDigits(bcd) == 0; }

// The largest value of the sign with `whole` integer and `places` fraction digits.
TBcd AllNines(bool negative, int whole, int places) {
  TBcd bcd;
  // Callers may pass a negative whole count when the scale exceeds the length. Fraction digits
  // take their share of the BCD's capacity first, and whole digits get what remains.
  whole = std::max(whole, 0);
  places = std::clamp(places, 0, MaxBcdDigits);
  whole = std::min(whole, MaxBcdDigits - places);
  if (whole + places == 0) {
    bcd.Precision = 1;
    return bcd;
  }
  bcd.Precision = static_cast<Byte>(whole + places);
  // The low bits of this byte hold the number of fraction digits and the sign bit is added on top.
  // Three whole digits and two places give 999.99 or -999.99.
  bcd.SignSpecialPlaces = static_cast<Byte>(places | (negative ? BcdSignBit : 0));
  for (int i = 0; i < whole + places; ++i) SetBcdDigit(bcd, i, 9);
  return bcd;
}

// A source value of the numeric family, read once.
struct NumericValue {
  // The kind tells which member holds the value; the others keep their defaults. Int also covers
  // booleans, and for Curr the integer is still multiplied by 10000.
  enum Kind { Int, Float, Curr, Decimal } kind = Int;
  Int64 integer = 0;  // Int and Curr (stored units)
  double real = 0;
  TBcd bcd;
};

NumericValue ReadNumeric(Word type, const void* source) {
  NumericValue v;
  if (IsFloatType(type)) {
    v.kind = NumericValue::Float;
    v.real = ReadUnaligned<double>(source);
  } else if (type == dtCurrency) {
    v.kind = NumericValue::Curr;
    v.integer = ReadUnaligned<Int64>(source);
  } else if (type == dtBcd) {
    v.kind = NumericValue::Decimal;
    std::memcpy(&v.bcd, source, sizeof(TBcd));
  } else {
    v.integer = ReadInteger(type, source);
  }
  return v;
}

// Brings any kind to an Int64 by the shared routines, which refuse a fraction or, with
// ignoreErrors, cut it. The destination's own range is checked afterwards by PutRangedFromInt64.
Int64 WholeNumberOf(const NumericValue& v, bool ignoreErrors) {
  switch (v.kind) {
    case NumericValue::Float: return TDataConverters::FloatToInt64(v.real, ignoreErrors);
    case NumericValue::Curr: return TDataConverters::CurrencyToInt64(v.integer, ignoreErrors);
    case NumericValue::Decimal: return TDataConverters::BcdToInt64(v.bcd, ignoreErrors);
    default: return v.integer;
  }
}

void PutInteger(Word sourceType, const NumericValue& v, Word destType, void* dest, bool ignoreErrors) {
  if (sourceType == dtBoolean) {
    // True is all bits set in every width; a word that does not fit stays true rather than wrapping.
    const IntRange range = RangeOf(destType);
    const Int64 value = v.integer;
    if (value >= range.min && value <= range.max) {
      WriteInteger(destType, value, dest);
    } else {
      // True is stored as -1, which fits the signed types unchanged. For dtUInt8 it is below the
      // range, so 255 is written, which is again all bits set. Clamping to the nearest bound would
      // give 0 and turn true into false.
      WriteInteger(destType, destType == dtInt64 ? -1 : (range.min < 0 ? -1 : range.max), dest);
    }
    return;
  }
  TDataConverters::PutRangedFromInt64(WholeNumberOf(v, ignoreErrors), destType, dest, ignoreErrors);
}

void PutBooleanFromNumeric(const NumericValue& v, void* dest, bool ignoreErrors) {
  bool value = false;
  switch (v.kind) {
    // A double loses its fraction without an error in either mode, so 0.5 becomes false. Currency
    // and BCD refuse a fraction unless errors are ignored.
    case NumericValue::Float: value = std::trunc(v.real) != 0; break;
    case NumericValue::Curr: value = TDataConverters::CurrencyToInt64(v.integer, ignoreErrors) != 0; break;
    case NumericValue::Decimal:
      if (!ignoreErrors && !IsBcdIntegral(v.bcd)) RaiseCannotConvert(BcdToStr(v.bcd));
      // Looks at the digits instead of converting to Int64, so a BCD too large for 64 bits still
      // becomes true.
      value = !BcdWholePartIsZero(v.bcd);
      break;
    default: value = v.integer != 0; break;
  }
  WriteBoolean(value, dest);
}

// Has no error path: an Int64 or BCD with more digits than a double can hold is rounded.
double DoubleOf(const NumericValue& v) {
  switch (v.kind) {
    case NumericValue::Float: return v.real;
    case NumericValue::Curr: return static_cast<double>(v.integer) / 10000.0;
    case NumericValue::Decimal: return BcdToDouble(v.bcd);
    default: return static_cast<double>(v.integer);
  }
}

// Returns the value times 10000, the stored form of a currency. The destination's scale is not
// applied here; PutCurrency does that with the result.
Int64 CurrencyUnitsOf(Word sourceType, const NumericValue& v, bool ignoreErrors) {
  switch (v.kind) {
    case NumericValue::Curr: return v.integer;
    case NumericValue::Float: {
      const double product = v.real * 10000.0;
      // NaN must be caught first: it fails both range comparisons below and would reach the cast
      // to Int64, which is undefined for it.
      if (std::isnan(product)) {
        if (!ignoreErrors) RaiseCannotConvert(FloatToStr(v.real));
        return 0;
      }
      // 1.23456 gives 12345.6, which is refused, or cut to 12345 with ignoreErrors. Infinity
      // equals its own truncation, so it passes here and is caught by the range check.
      if (!ignoreErrors && product != std::trunc(product)) RaiseCannotConvert(FloatToStr(v.real));
      if (product >= kTwoPow63 || product < -kTwoPow63) {
        if (!ignoreErrors) RaiseOutOfRange(FloatToStr(v.real));
        return product > 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
      }
      return static_cast<Int64>(std::trunc(product));
    }
    case NumericValue::Decimal: {
      // Up to four decimals the currency holds the value exactly; more are refused or cut.
      if (!ignoreErrors && BcdUsedScale(v.bcd) > 4) RaiseCannotConvert(BcdToStr(v.bcd));
      Int64 units = 0;
      if (!BcdToScaledInt64(v.bcd, 4, units)) {
        if (!ignoreErrors) RaiseOutOfRange(BcdToStr(v.bcd));
        units = IsBcdNegative(v.bcd) ? std::numeric_limits<Int64>::min() : std::numeric_limits<Int64>::max();
      }
      return units;
    }
    default: {
      Int64 value = v.integer;
      // Only Int64 can overflow the multiplication below. The widest narrower value, 4294967295,
      // gives 42949672950000, which fits easily.
      if (sourceType == dtInt64 && (value > kMaxCurrencyUnits || value < -kMaxCurrencyUnits)) {
        if (!ignoreErrors) RaiseOutOfRange(IntToStr(value));
        value = value > 0 ? kMaxCurrencyUnits : -kMaxCurrencyUnits;
      }
      return value * 10000;
    }
  }
}

TBcd BcdOf(const NumericValue& v) {
  switch (v.kind) {
    case NumericValue::Float: return DoubleToBcd(v.real);
    case NumericValue::Curr: return CurrToBcd(Currency::FromRaw(v.integer));
    case NumericValue::Decimal: return v.bcd;
    default: return IntegerToBcd(v.integer);
  }
}

// One routine is generated for each pair of numeric types. It reads the source into a NumericValue
// and hands it to the writer for the destination; the compile-time branches leave only that path
// in each routine. The source's length and scale are ignored, and the destination's matter only
// for currency and BCD.
template <Word Source, Word Dest>
void ConvertNumeric(TStringHeap*, const void* source, Integer, Integer, void* dest, Integer destLength,
                    Integer destScale, bool ignoreErrors) {
  const NumericValue v = ReadNumeric(Source, source);
  if constexpr (IsFloatType(Source) && IsFloatType(Dest)) {
    // Both types store a double, so the bytes are copied as they are, with no check of the value.
    std::memcpy(dest, source, sizeof(double));
  } else if constexpr (Dest == dtBoolean) {
    PutBooleanFromNumeric(v, dest, ignoreErrors);
  } else if constexpr (IsIntegerType(Dest)) {
    PutInteger(Source, v, Dest, dest, ignoreErrors);
  } else if constexpr (IsFloatType(Dest)) {
    WriteUnaligned(dest, DoubleOf(v));
  } else if constexpr (Dest == dtCurrency) {
    TDataConverters::PutCurrency(CurrencyUnitsOf(Source, v, ignoreErrors), dest, destLength, destScale,
                                 ignoreErrors);
  } else {
    TDataConverters::PutBcd(BcdOf(v), dest, destLength, destScale, ignoreErrors);
  }
}

// Date-time values as a time stamp: date is a day number, time milliseconds of 1899-12-30,
// date-time milliseconds as a double.
TTimeStamp ReadTimeStamp(Word type, const void* source) {
  switch (type) {
    // TTimeStamp lists the time before the date. A plain date gets midnight, and a plain time gets
    // the day DateDelta, so each can be widened to a full date-time.
    case dtDate: return TTimeStamp{0, ReadUnaligned<Integer>(source)};
    case dtTime: return TTimeStamp{ReadUnaligned<Integer>(source), DateDelta};
    case dtDateTime: return TDataConverters::MSecsToTimeStampRounded(ReadUnaligned<double>(source));
    default: return TDataConverters::SQLTimeStampToTimeStamp(ReadUnaligned<TSQLTimeStamp>(source));
  }
}

// Every pair goes through a TTimeStamp, and the part the destination lacks is dropped.
// ignoreErrors is not used, as this routine makes no checks of its own.
template <Word Source, Word Dest>
void ConvertDateTime(TStringHeap*, const void* source, Integer, Integer, void* dest, Integer, Integer, bool) {
  const TTimeStamp stamp = ReadTimeStamp(Source, source);
  if constexpr (Dest == dtDate) {
    WriteUnaligned(dest, stamp.Date);
  } else if constexpr (Dest == dtTime) {
    WriteUnaligned(dest, stamp.Time);
  } else if constexpr (Dest == dtDateTime) {
    // The day number is widened to double before multiplying, because the milliseconds of all
    // those days do not fit in 32 bits.
    WriteUnaligned(dest, static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time);
  } else {
    WriteUnaligned(dest, TDataConverters::TimeStampToSQLTimeStamp(stamp));
  }
}

// The lookups below generate routines from this list. A type accepted by IsNumericType but absent
// here would get a null routine.
constexpr Word kNumericCodes[] = {dtBoolean, dtInt8,  dtUInt8, dtInt16,    dtUInt16, dtInt32,
                                  dtUInt32,  dtInt64, dtFloat, dtMoney,    dtCurrency, dtBcd};
constexpr Word kDateTimeCodes[] = {dtDate, dtTime, dtDateTime, dtSQLTimeStamp};

// Turns the runtime code `dest` into a template argument: the fold compares it with each list
// entry and keeps the address of the matching routine. The trailing 0 gives both branches of the
// conditional the same type.
template <Word Source, size_t... I>
TDataConvertProc FindNumericFrom(Word dest, std::index_sequence<I...>) {
  TDataConvertProc found = nullptr;
  ((dest == kNumericCodes[I] ? (found = &ConvertNumeric<Source, kNumericCodes[I]>, 0) : 0), ...);
  return found;
}

// Does the same for the source and then passes the same index sequence on for the destination.
// Together the two steps generate all 144 pairs of the 12 numeric types.
template <size_t... I>
TDataConvertProc FindNumericPair(Word source, Word dest, std::index_sequence<I...> seq) {
  TDataConvertProc found = nullptr;
  ((source == kNumericCodes[I] ? (found = FindNumericFrom<kNumericCodes[I]>(dest, seq), 0) : 0), ...);
  return found;
}

template <Word Source, size_t... I>
TDataConvertProc FindDateTimeFrom(Word dest, std::index_sequence<I...>) {
  TDataConvertProc found = nullptr;
  ((dest == kDateTimeCodes[I] ? (found = &ConvertDateTime<Source, kDateTimeCodes[I]>, 0) : 0), ...);
  return found;
}

template <size_t... I>
TDataConvertProc FindDateTimePair(Word source, Word dest, std::index_sequence<I...> seq) {
  TDataConvertProc found = nullptr;
  ((source == kDateTimeCodes[I] ? (found = FindDateTimeFrom<kDateTimeCodes[I]>(dest, seq), 0) : 0), ...);
  return found;
}

}  // namespace

void TDataConverters::PutRangedFromInt64(Int64 value, Word destType, void* dest, bool ignoreErrors) {
  const IntRange range = RangeOf(destType);
  if (value < range.min || value > range.max) {
    if (!ignoreErrors) RaiseOutOfRange(IntToStr(value));
    // For dtUInt8, 300 becomes 255 and -5 becomes 0.
    value = value < range.min ? range.min : range.max;
  }
  WriteInteger(destType, value, dest);
}

Int64 TDataConverters::FloatToInt64(double value, bool ignoreErrors) {
  if (std::isnan(value)) {
    if (!ignoreErrors) RaiseCannotConvert(FloatToStr(value));
    return 0;
  }
  const double whole = std::trunc(value);
  if (!ignoreErrors && whole != value) RaiseCannotConvert(FloatToStr(value));
  // The upper test includes 2^63 because the largest Int64, 2^63 - 1, has no exact double. The
  // lower one lets -2^63 itself pass, which Int64 can hold.
  if (whole >= kTwoPow63 || whole < -kTwoPow63) {
    if (!ignoreErrors) RaiseOutOfRange(FloatToStr(value));
    return whole > 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
  }
  return static_cast<Int64>(whole);
}

Int64 TDataConverters::CurrencyToInt64(Int64 stored, bool ignoreErrors) {
  // A stored 125000 is 12.5 and is refused; with ignoreErrors the division yields 12. Division
  // cuts toward zero, so -19999 yields -1.
  if (!ignoreErrors && stored % 10000 != 0) RaiseCannotConvert(FloatToStr(static_cast<double>(stored) / 10000.0));
  return stored / 10000;
}

Int64 TDataConverters::BcdToInt64(const TBcd& value, bool ignoreErrors) {
  if (!ignoreErrors && !IsBcdIntegral(value)) RaiseCannotConvert(BcdToStr(value));
  Int64 result = 0;
  // With places 0 the fraction digits are skipped, so a failure here means that the whole part
  // exceeds 64 bits.
  if (!BcdToScaledInt64(value, 0, result)) {
    if (!ignoreErrors) RaiseOutOfRange(BcdToStr(value));
    result = IsBcdNegative(value) ? std::numeric_limits<Int64>::min() : std::numeric_limits<Int64>::max();
  }
  return result;
}

void TDataConverters::PutCurrency(Int64 stored, void* dest, Integer destLength, Integer destScale,
                                  bool ignoreErrors) {
  // Length and scale both 0 mean no restriction, and a negative scale or one above 3 leaves the
  // value unchanged. The length serves only in this test and does not limit the whole digits.
  if ((destLength > 0 || destScale > 0) && destScale >= 0 && destScale <= 3) {
    static constexpr Int64 kUnits[] = {10000, 1000, 100, 10};
    // The smallest stored step the scale allows. For scale 2 it is 100, so 12.3456, stored as
    // 123456, is cut to 123400.
    const Int64 unit = kUnits[destScale];
    if (stored % unit != 0) {
      if (!ignoreErrors) RaiseInvalidScale(FloatToStr(static_cast<double>(stored) / 10000.0));
      stored = stored / unit * unit;
    }
  }
  WriteUnaligned(dest, stored);
}

void TDataConverters::PutBcd(const TBcd& value, void* dest, Integer destLength, Integer destScale,
                             bool ignoreErrors) {
  TBcd bcd = value;
  if (destLength > 0 || destScale > 0) {
    const int usedScale = BcdUsedScale(bcd);
    // Compares the decimals really used, so trailing zeros do not count: 1.500 fits a scale of 1.
    if (destScale >= 0 && destScale < usedScale) {
      if (!ignoreErrors) RaiseInvalidScale(BcdToStr(bcd));
      TBcd cut;
      // Counts at least one whole digit, so a value below 1 keeps a valid precision. For 12.345
      // with scale 2 the precision is 2 + 2.
      const int precision = std::min(std::max(BcdIntegerDigits(bcd), 1) + destScale, MaxBcdDigits);
      if (NormalizeBcd(bcd, cut, precision, destScale)) bcd = cut;
    }
    // Whole digits beyond what the precision leaves after the destination's decimals (or, without
    // a destination scale, after the value's own decimals) do not fit. A length of 0 sets no limit.
    if (destLength > 0) {
      const int places = destScale >= 0 ? destScale : BcdUsedScale(bcd);
      // Runs on the already cut value. With length 5 and scale 2 three whole digits are allowed,
      // so 1234.5 is refused or becomes 999.99.
      if (BcdIntegerDigits(bcd) > destLength - places) {
        if (!ignoreErrors) RaiseOutOfRange(BcdToStr(bcd));
        bcd = AllNines(IsBcdNegative(bcd), destLength - places, places);
      }
    }
  }
  std::memcpy(dest, &bcd, sizeof(TBcd));
}

TSQLTimeStamp TDataConverters::TimeStampToSQLTimeStamp(const TTimeStamp& stamp) {
  return DateTimeToSQLTimeStamp(memutils::TimeStampToDateTime(stamp));
}

TTimeStamp TDataConverters::SQLTimeStampToTimeStamp(const TSQLTimeStamp& stamp) {
  // Tested before the conversion, because month 0 and day 0 do not form a calendar date.
  if (stamp == TSQLTimeStamp{}) return TTimeStamp{0, DateDelta};
  return DateTimeToTimeStamp(SQLTimeStampToDateTime(stamp));
}

TTimeStamp TDataConverters::MSecsToTimeStampRounded(double msecs) {
  // nearbyint follows the current rounding mode; in the default one 2.5 becomes 2 and 3.5 becomes
  // 4.
  return MSecsToTimeStamp(std::nearbyint(msecs));
}

TDataConvertProc TDataConverters::FindNumeric(Word source, Word dest) {
  // Equal types need no conversion, except currency and BCD, where the destination's scale or
  // precision may still have to be applied.
  if (source == dest && source != dtCurrency && source != dtBcd) return nullptr;
  if (IsNumericType(source) && IsNumericType(dest))
    return FindNumericPair(source, dest, std::make_index_sequence<std::size(kNumericCodes)>());
  if (IsDateTimeType(source) && IsDateTimeType(dest)) {
    // A date holds no time and a time holds no date, so this pair is refused although the list
    // below could supply a routine.
    if ((source == dtDate && dest == dtTime) || (source == dtTime && dest == dtDate)) return nullptr;
    return FindDateTimePair(source, dest, std::make_index_sequence<std::size(kDateTimeCodes)>());
  }
  return nullptr;
}

TDataConvertProc TDataConverters::Find(Word source, Word dest) {
  // Numeric and date-time pairs are tried first. A null from there, including one for equal types,
  // passes the question on to FindText.
  if (TDataConvertProc proc = FindNumeric(source, dest)) return proc;
  return FindText(source, dest);
}

}  // namespace tervane
