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

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgBufferConverter.h"
#include "data/postgresql/types/PgConnectionSettings.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Types.h"
#include "platform/values/Bcd.h"
#include "platform/values/Variant.h"

namespace tervane {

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
  // that does not convert (WriteValue raises its error when it writes it). WriteCommonValue is
  // inline, as a load writes nearly every value there.
  enum class TCommonEncoding : Byte { None, Int32, Int64, Text, TimeStamp };
  static TCommonEncoding CommonEncoding(const TPgConnectionSettings& settings, Word subType, Word dataType);
  [[gnu::always_inline]] static bool WriteCommonValue(TCommonEncoding encoding, const Variant& value,
                                                     TPgSQLNet& net) {
    try {
      return WriteCommon(encoding, value, net);
    } catch (const EConvertError&) {
      // A date-time beyond the server's range: WriteValue raises it when the row is written.
      return false;
    }
  }
  static bool EncodeCommonValue(TCommonEncoding encoding, const Variant& value, std::string& bytes);
  // Days × 86 400 000 000 + ticks, when it fits the 64-bit microseconds; EConvertError otherwise.
  static Int64 TimeStampMicroseconds(Integer days, Int64 ticks) {
    Int64 product = 0, sum = 0;
    if (__builtin_mul_overflow(Int64{days}, TCustomPgTimeStamp::TicksPerDay, &product) ||
        __builtin_add_overflow(product, ticks, &sum) || sum == TCustomPgTimeStamp::InfinityTicks ||
        sum == TCustomPgTimeStamp::MinusInfinityTicks)
      RaiseTimeStampOutOfRange();
    return sum;
  }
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

 private:
  [[noreturn]] static void RaiseTimeStampOutOfRange();
  // Writes a value of a kind the encoding takes as it is, with its known length instead of a
  // frame and without the general switch, into rooms `out` gives (WriteRoom); false, writing
  // nothing, for any other. The value is converted before anything is written.
  template <class Out>
  [[gnu::always_inline]] static bool WriteCommon(TCommonEncoding encoding, const Variant& value, Out& out);
  static void StoreBigEndian(Byte* at, UInt64 value, Integer size) {
    for (Integer i = size - 1; i >= 0; --i) {
      at[i] = static_cast<Byte>(value);
      value >>= 8;
    }
  }
};

template <class Out>
inline bool TPgBinaryConverter::WriteCommon(TCommonEncoding encoding, const Variant& value, Out& out) {
  const TVarType type = value.VType();
  switch (encoding) {
    // The kinds taken are held as a 64-bit integer or a double, which the conversions (AsInteger,
    // AsInt64, AsDouble) would answer as they are. Each value's length and bytes go into one room.
    case TCommonEncoding::Int32: {
      const Int64* held = IsIntegerKind(type, true) ? value.HeldInteger() : nullptr;
      if (!held) return false;
      Byte* at = out.WriteRoom(8);
      StoreBigEndian(at, 4, 4);
      StoreBigEndian(at + 4, static_cast<LongWord>(*held), 4);
      return true;
    }
    case TCommonEncoding::Int64: {
      const Int64* held = IsIntegerKind(type) ? value.HeldInteger() : nullptr;
      if (!held) return false;
      Byte* at = out.WriteRoom(12);
      StoreBigEndian(at, 8, 4);
      StoreBigEndian(at + 4, static_cast<UInt64>(*held), 8);
      return true;
    }
    case TCommonEncoding::Text: {
      const AnsiString* text = value.AnsiText();
      if (!text || text->size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max() - 4)) return false;
      const auto size = static_cast<Integer>(text->size());
      Byte* at = out.WriteRoom(4 + size);
      StoreBigEndian(at, static_cast<LongWord>(size), 4);
      if (size > 0) std::memcpy(at + 4, text->data(), text->size());
      return true;
    }
    case TCommonEncoding::TimeStamp: {
      const double* held = type == varDate || type == varDouble || type == varSingle ? value.HeldDouble() : nullptr;
      if (!held) return false;
      Integer days = 0;
      Int64 ticks = 0;
      TCustomPgTimeStamp::DateTimeToPgTimeStamp(*held, days, ticks);
      const Int64 microseconds = TimeStampMicroseconds(days, ticks);
      Byte* at = out.WriteRoom(12);
      StoreBigEndian(at, 8, 4);
      StoreBigEndian(at + 4, static_cast<UInt64>(microseconds), 8);
      return true;
    }
    case TCommonEncoding::None:
      break;
  }
  return false;
}

}  // namespace tervane
