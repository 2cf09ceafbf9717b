#pragma once
// TPgBinaryConverter: values in the server's binary form. ReadValue stores a binary field of a data
// row into its record slot (the slot layouts of the text form); WriteValue writes a parameter value
// in binary form, framed by its length, for a Bind message or a binary COPY row.
//
// Every value read is taken whole from the message buffer before it is decoded, so a value whose
// length does not match its form is refused without putting the stream out of step: fixed-width
// forms must have exactly their width, and the counts inside a numeric, a path or a polygon must
// agree with the length before anything is allocated.
//
// A composite value is read into the TPgRow of its slot and written from a row (or its composite
// text) attribute by attribute.

#include <string>
#include <string_view>

#include "data/postgresql/server/PgBufferConverter.h"
#include "data/postgresql/types/PgConnectionSettings.h"
#include "platform/core/Types.h"
#include "platform/values/Bcd.h"
#include "platform/values/Variant.h"

namespace tervane {

class TPgSQLNet;
class TPgRow;
class TPgRowType;

// The message of a numeric text that cannot be read (EConvertError, with the text).
inline constexpr const char* SInvalidNumericString = "Invalid NUMERIC string: '%s'";

// The working record of the numeric conversions: base-10000 digits, the most significant first.
// Sign is 0, NegativeSign, or for doubles the server's NaN and infinity signs.
// value = sum of Digits[FirstDigit + k] * 10000^(Weight - k) for k < DigitCount.
struct NumericValue {
  static constexpr Integer MaxDigits = 250;  // 1000 decimal digits
  static constexpr Integer NegativeSign = 0x4000;

  Integer DigitCount = 0;
  Integer Weight = 0;
  Integer Sign = 0;
  Integer DisplayScale = 0;
  Word Digits[MaxDigits] = {};
  Integer FirstDigit = 0;

  Word Digit(Integer index) const { return Digits[FirstDigit + index]; }
};

class TPgBinaryConverter : public TPgBufferConverter {
  TERVANE_CLASS(TPgBinaryConverter, TPgBufferConverter)

 public:
  // Reads exactly `length` bytes (never called for NULL) and stores them in `slot`, which has
  // room for `slotSize` bytes, as TPgTextConverter::ReadValue does. A value whose bytes do not
  // make a value of its form raises EConvertError after all its bytes are consumed.
  static void ReadValue(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                        Word subType, Word dataType, void* slot, Integer slotSize);

  // Writes one framed value: the int32 -1 alone for NULL (Null or Empty) and for a cursor, else an
  // int32 length and the value's bytes. The length is patched also when writing the value fails;
  // the caller then abandons the message. `rowType` is the row type of a composite parameter, else
  // null. A provider code as data type (105, 113, 114) is taken as its common type with it as the
  // sub type.
  static void WriteValue(const Variant& value, TPgSQLNet& net, const TPgConnectionSettings& settings,
                         TPgRowType* rowType, Word subType, Word dataType);
  // The values a bulk load sends most: integers into integer columns, 8-bit text without
  // UseUnicode, date-times into time stamps. CommonEncoding says which of them a column of these
  // types takes under these settings (None: none), once per column of a load. WriteCommonValue
  // writes the framed bytes WriteValue would write for such a value to `net`, EncodeCommonValue
  // appends them to `bytes`. False, writing nothing, for a value of another kind, and for one
  // that does not convert (WriteValue raises its error when it writes it).
  enum class TCommonEncoding : Byte { None, Int32, Int64, Text, TimeStamp };
  static TCommonEncoding CommonEncoding(const TPgConnectionSettings& settings, Word subType, Word dataType);
  static bool WriteCommonValue(TCommonEncoding encoding, const Variant& value, TPgSQLNet& net);
  static bool EncodeCommonValue(TCommonEncoding encoding, const Variant& value, std::string& bytes);
  // A composite value of `length` bytes into the row's buffer.
  static void ReadRow(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim, TPgRow& row);

  // Numerics built for writing. ParseNumericText raises EConvertError SInvalidNumericString (also
  // for more digits than the record holds).
  static void ParseNumericText(std::string_view text, NumericValue& numeric);
  static void Int64ToNumeric(Int64 value, NumericValue& numeric);
  // 15 significant digits, at most 20 decimals. NaN and the infinities get the server's special
  // signs (0xC000, 0xD000, 0xF000) and no digits.
  static void DoubleToNumeric(double value, NumericValue& numeric);
  static void BcdToNumeric(const TBcd& bcd, NumericValue& numeric);
  // Drops leading and trailing zero digits; no digit left makes the value a plain zero (NaN and the
  // infinities keep their sign).
  static void StripNumeric(NumericValue& numeric);
  // The numeric of a variant, stripped, written unframed (digit count, weight, sign, scale, digits).
  static void WriteNumeric(const Variant& value, TPgSQLNet& net);

  // Numerics read from the wire: each consumes exactly `length` bytes. A malformed value, NaN or an
  // infinity raise EConvertError, except for NumericToDouble, which gives NaN and the infinities.
  // NumericToInteger (size 16, 32 or 64) raises EInvalidCast for a value with a fraction or an
  // unsupported size, and EConvertError for a value beyond the size.
  static Int64 NumericToInteger(TPgSQLNet& net, Integer length, Integer size);
  static double NumericToDouble(TPgSQLNet& net, Integer length);
  // Scaled by 10000, the fraction beyond four decimals dropped; EConvertError beyond the range.
  static Int64 NumericToCurrency(TPgSQLNet& net, Integer length);
  // At most 64 digits: integer digits beyond 64 raise EConvertError, fraction digits beyond them
  // are dropped.
  static TBcd NumericToBcd(TPgSQLNet& net, Integer length);
};

}  // namespace tervane
