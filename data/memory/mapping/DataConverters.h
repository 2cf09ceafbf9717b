#pragma once
// The value conversions between internal data types that a mapping rule switches on. Every routine
// has the one signature TDataConvertProc: it reads Source in the source type's exchange form and
// writes Dest in the destination type's form, or raises EDataMappingError. IgnoreErrors turns each
// check into a repair (clamp, cut or zero). Dest is written only after the checks have passed.
//
// Routines of fixed-size types allocate nothing on their successful path.

#include "platform/core/Types.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {

class TStringHeap;

using TDataConvertProc = void (*)(TStringHeap* stringHeap, const void* source, Integer sourceLength,
                                  Integer sourceScale, void* dest, Integer destLength, Integer destScale,
                                  bool ignoreErrors);

class TDataConverters {
 public:
  // The routine from `source` to `dest`, or null when the pair has none.
  static TDataConvertProc Find(Word source, Word dest);

  // Integers into a narrower or other-signed destination: in range, written; otherwise
  // "Value is out of range: <value>", or the nearest bound with IgnoreErrors. int64 takes any.
  static void PutRangedFromInt64(Int64 value, Word destType, void* dest, bool ignoreErrors);
  // A double as a whole number: a fraction raises "Value cannot be converted" (cut with
  // IgnoreErrors); beyond the 64-bit range "Value is out of range" (clamped with IgnoreErrors).
  static Int64 FloatToInt64(double value, bool ignoreErrors);
  // A currency (value * 10000) as a whole number; a fraction raises unless IgnoreErrors cuts it.
  static Int64 CurrencyToInt64(Int64 stored, bool ignoreErrors);
  // A BCD as a whole number; a fraction raises unless IgnoreErrors cuts it.
  static Int64 BcdToInt64(const TBcd& value, bool ignoreErrors);
  // Writes a currency with the destination's scale (0 to 3 decimals); extra decimals raise
  // "<value> has invalid scale" or are cut with IgnoreErrors.
  static void PutCurrency(Int64 stored, void* dest, Integer destLength, Integer destScale, bool ignoreErrors);
  // Writes a BCD with the destination's scale and precision (DestLength digits of which DestScale
  // follow the point): extra decimals raise "<value> has invalid scale" or are cut; too many whole
  // digits raise "Value is out of range" or give the largest value of the sign.
  static void PutBcd(const TBcd& value, void* dest, Integer destLength, Integer destScale, bool ignoreErrors);

  // Between a time stamp (day number and milliseconds) and an SQL time stamp. An SQL time stamp
  // whose fields are all zero is 1899-12-30 00:00.
  static TSQLTimeStamp TimeStampToSQLTimeStamp(const TTimeStamp& stamp);
  static TTimeStamp SQLTimeStampToTimeStamp(const TSQLTimeStamp& stamp);
  // Rounds to whole milliseconds (halves to even) and splits.
  static TTimeStamp MSecsToTimeStampRounded(double msecs);

 private:
  static TDataConvertProc FindNumeric(Word source, Word dest);
  static TDataConvertProc FindText(Word source, Word dest);
};

}  // namespace tervane
