#pragma once
// TBcd: the runtime's decimal record, 34 bytes as it is stored in record buffers and on the wire:
// a precision byte (number of digits, 1 to 64), a byte whose low seven bits are the scale (digits
// after the point) and whose top bit is the sign, and 32 bytes of digits, two per byte, the first
// of each pair in the high nibble. Digit i (0 is the most significant) lies in byte i / 2.
//
// Text forms use the decimal separator of the format settings. A value that needs more than 64
// digits raises EBcdOverflowException; text that is not a number raises EConvertError; a record
// whose bytes break the layout (precision above 64, scale above precision, a nibble above 9)
// raises EBcdException.

#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/numbers/Currency.h"
#include "platform/text/FormatSettings.h"

namespace tervane {

struct TBcd {
  Byte Precision = 0;
  Byte SignSpecialPlaces = 0;
  Byte Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34, "TBcd is a stored 34-byte record");

constexpr int MaxBcdDigits = 64;
constexpr Byte BcdSignBit = 0x80;
constexpr Byte BcdScaleMask = 0x7F;

class EBcdException : public Exception {
  TERVANE_EXCEPTION(EBcdException, Exception)
 public:
  using Exception::Exception;
};

class EBcdOverflowException : public EBcdException {
  TERVANE_EXCEPTION(EBcdOverflowException, EBcdException)
 public:
  using EBcdException::EBcdException;
};

// Layout accessors.
inline int BcdScale(const TBcd& bcd) { return bcd.SignSpecialPlaces & BcdScaleMask; }
inline bool IsBcdNegative(const TBcd& bcd) { return (bcd.SignSpecialPlaces & BcdSignBit) != 0; }
// Digit `index` (0 is the most significant).
int BcdDigit(const TBcd& bcd, int index);
void SetBcdDigit(TBcd& bcd, int index, int digit);
// EBcdException when the record breaks the layout.
void CheckBcd(const TBcd& bcd);
bool IsBcdZero(const TBcd& bcd);

// Text. BcdToStr gives the shortest form: no leading zeros before the units, no trailing fraction
// zeros, no separator for a whole number, "0" for zero (never "-0").
AnsiString BcdToStr(const TBcd& bcd);
AnsiString BcdToStr(const TBcd& bcd, const TFormatSettings& settings);
// [blanks] [sign] digits [separator digits] [E [sign] digits] [blanks]. The result keeps the digits
// as written (12.340 has precision 5 and scale 3) without the leading zeros of the whole part;
// trailing fraction zeros are dropped only when the digits would not fit otherwise.
TBcd StrToBcd(std::string_view text);
TBcd StrToBcd(std::string_view text, const TFormatSettings& settings);
bool TryStrToBcd(std::string_view text, TBcd& bcd);
bool TryStrToBcd(std::string_view text, TBcd& bcd, const TFormatSettings& settings);

// Numbers. DoubleToBcd keeps 15 significant digits (the runtime's float text, halves away from
// zero); BcdToDouble is the nearest double.
TBcd DoubleToBcd(double value);
double BcdToDouble(const TBcd& bcd);
TBcd IntegerToBcd(Int64 value);
// The whole part (truncate) or the value rounded halves to even; EBcdOverflowException beyond the
// 64-bit range.
Int64 BcdToInt64(const TBcd& bcd, bool truncate = false);
TBcd CurrToBcd(Currency value);
// Rounded to four decimals, halves to even; EBcdOverflowException beyond the currency range.
Currency BcdToCurr(const TBcd& bcd);
bool BcdToCurr(const TBcd& bcd, Currency& value);

// -1, 0 or 1 by value (any precision and scale).
int BcdCompare(const TBcd& a, const TBcd& b);

// Re-lays the value out with `precision` digits of which `places` follow the point. Fraction digits
// beyond `places` are dropped (no rounding). False, leaving `out` unchanged, when the whole part
// needs more than precision - places digits or the arguments break the layout.
bool NormalizeBcd(const TBcd& in, TBcd& out, int precision, int places);

}  // namespace tervane
