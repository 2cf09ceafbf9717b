#pragma once
// A decimal number as a sign, a digit string and an exponent: the value is 0.d1d2d3... × 10^Exponent
// (the runtime's float record). The text forms of doubles, currencies and decimals (BCD) all pass
// through it, so that rounding happens once, on exact digits, and never on an inexact binary
// product.

#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

enum class TRoundMode {
  HalfAwayFromZero,  // the runtime's number formatting
  HalfToEven,        // "round" where no other rule is given
  Truncate,          // digits dropped
};

struct TDecimalDigits {
  bool Negative = false;
  int Exponent = 0;
  // '0'..'9' without leading or trailing zeros; empty for zero.
  std::string Digits;

  bool IsZero() const { return Digits.empty(); }
  // Number of digits before the decimal point (0 for values below 1).
  int IntegerDigits() const { return Exponent > 0 ? Exponent : 0; }
  // Number of digits after the decimal point.
  int FractionDigits() const;
  // Digit at a power of ten: DigitAt(0) is the units digit, DigitAt(-1) the first decimal.
  int DigitAt(int power) const;

  // The exact value of a finite double (up to 767 significant digits).
  static TDecimalDigits FromDouble(double value);
  // The shortest digits that read back as the same double.
  static TDecimalDigits ShortestFromDouble(double value);
  // Digits of a finite double that round (Round with the same limits) exactly as its exact value
  // does: the shortest digits when they fit within the limits and those lie within 15 significant
  // digits (a normal double's shortest digits are then closer than half a unit of the last kept
  // place), else the exact value. Saves the 767-digit expansion on the common path.
  static TDecimalDigits FromDoubleForRounding(double value, int maxDigits, int maxDecimals);
  static TDecimalDigits FromInt64(Int64 value);
  static TDecimalDigits FromUInt64(UInt64 value);
  // An integer scaled down by `scale` decimals (a currency is FromScaled(raw, 4)).
  static TDecimalDigits FromScaled(Int64 value, int scale);

  // Parses [sign] digits [separator digits] [E [sign] digits] with at least one digit and nothing
  // else (no blanks). The exponent is accepted only when `allowExponent`. False for anything else.
  static bool Parse(std::string_view text, char decimalSeparator, bool allowExponent, TDecimalDigits& out);

  // Rounds to at most `maxDigits` significant digits and at most `maxDecimals` digits after the
  // point, at whichever position comes first; a negative limit means none.
  void Round(int maxDigits, int maxDecimals, TRoundMode mode);

  // The nearest double; false when the magnitude is beyond the double range.
  bool ToDouble(double& value) const;
  // The value when it is a whole number within the range; false otherwise.
  bool ToInt64(Int64& value) const;
  // The value × 10^scale when that is a whole number within the 64-bit range.
  bool ToScaledInt64(int scale, Int64& value) const;

  // Plain positional text without an exponent: "-12.5", "0.001", "120".
  std::string ToPlainText(char decimalSeparator) const;

  // -1, 0 or 1 by value.
  int Compare(const TDecimalDigits& other) const;

  void Normalize();
};

// A double in an error message: its shortest plain digits, or "NAN", "INF", "-INF".
std::string DoubleForMessage(double value);

}  // namespace tervane
