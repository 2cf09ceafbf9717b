/*
 * Converts integers, floats, currencies and booleans to text and back. Integer parsing reads sign,
 * magnitude and notation first and then fits them to a width, while float and currency parsing
 * goes through TDecimalDigits. Float and currency formatting meet in FormatDigits, which rounds
 * decimal digits and lays them out by format and settings. The Try functions answer false on bad
 * text and leave the caller's value untouched; the raising and defaulting variants are built on
 * them. Overloads without settings pass FormatSettings() on.
 */
#include "platform/text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/numbers/DecimalDigits.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// Integer syntax: [blanks] [sign] (digits | $hex | 0xhex). The magnitude goes to `magnitude`
// (false on overflow of 64 bits or bad syntax); `hex` tells how it was written.
bool ParseInteger(std::string_view text, bool& negative, UInt64& magnitude, bool& hex) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  negative = false;
  // The sign comes before any prefix: "-$10" is read, while "$-10" fails at the '-' in the digit
  // loop.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  hex = false;
  if (pos < text.size() && text[pos] == '$') {
    hex = true;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    hex = true;
    pos += 2;
  }
  std::size_t start = pos;
  magnitude = 0;
  unsigned base = hex ? 16 : 10;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    // Tests before multiplying, since the product would wrap silently. With 1844674407370955161
    // read so far, a next digit 5 gives exactly the 64-bit maximum and passes; a 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (magnitude > (std::numeric_limits<UInt64>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  // At least one digit is required, so "", "-", "$" and "0x" all fail. Trailing blanks have
  // already failed in the loop.
  return pos > start;
}

// A signed value of `bits` width: decimal within the signed range, hexadecimal within the
// unsigned range and read as two's complement ("$FFFFFFFF" is -1 for 32 bits).
bool ParseSigned(std::string_view text, int bits, Int64& value) {
  bool negative = false, hex = false;
  UInt64 magnitude = 0;
  if (!ParseInteger(text, negative, magnitude, hex)) return false;
  UInt64 maxPositive = (UInt64{1} << (bits - 1)) - 1;
  // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
  UInt64 mask = bits == 64 ? ~UInt64{0} : (UInt64{1} << bits) - 1;
  // A negative decimal may be one larger in magnitude: for 32 bits "-2147483648" passes and
  // "2147483648" does not. Hexadecimal is held to the mask alone, with or without a sign.
  if (hex ? magnitude > mask : magnitude > maxPositive + (negative ? 1 : 0)) return false;
  // Negating in unsigned arithmetic keeps the lowest value of the width free of signed overflow.
  // For "-5" in 32 bits the pattern is FFFFFFFB, which the next step widens to FFFFFFFFFFFFFFFB.
  UInt64 pattern = (negative ? 0 - magnitude : magnitude) & mask;
  // Sign-extend the pattern from its width; conversion to a signed type is modular in C++20.
  if (bits < 64 && (pattern >> (bits - 1)) != 0) pattern |= ~mask;
  value = static_cast<Int64>(pattern);
  return true;
}

// Trimming both ends here is what lets floats and currencies carry trailing blanks, which
// ParseInteger refuses.
bool ParseDecimal(std::string_view text, char decimalSeparator, TDecimalDigits& digits) {
  return TDecimalDigits::Parse(TrimmedView(text), decimalSeparator, true, digits);
}

// The sign does not count towards minDigits: 5 with two digits and a plus sign gives "+05", -12
// with four gives "-0012".
std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string text;
  if (exponent < 0)
    text += '-';
  else if (plusSign)
    text += '+';
  std::string number = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(number.size()) < minDigits) text.append(static_cast<std::size_t>(minDigits) - number.size(), '0');
  return text + number;
}

// A separator goes before a digit when the digits left, itself included, are a multiple of three.
// "1234567" gets one at i = 1 (6 left) and i = 4 (3 left); the test i > 0 keeps "123" from
// starting with one.
std::string GroupThousands(const std::string& integerPart, char separator) {
  std::string result;
  int count = static_cast<int>(integerPart.size());
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) result += separator;
    result += integerPart[static_cast<std::size_t>(i)];
  }
  return result;
}

// `number` comes without a sign; the chosen layout alone shows that the amount is negative, by a
// minus or by parentheses. With "$" and "1.50", NegCurrFormat 1 gives "-$1.50" and 4 gives
// "(1.50$)". Codes not listed take the default layouts, "$1.50" and "($1.50)".
std::string ApplyCurrencyFormat(const std::string& number, bool negative, const TFormatSettings& s) {
  const std::string& c = s.CurrencyString;
  if (!negative) {
    switch (s.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + " " + number;
      case 3: return number + " " + c;
      default: return c + number;
    }
  }
  switch (s.NegCurrFormat) {
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    case 15: return "(" + number + " " + c + ")";
    default: return "(" + c + number + ")";
  }
}

// The general form of already rounded digits.
std::string GeneralText(const TDecimalDigits& d, int precision, int exponentDigits, char decimalSeparator) {
  // Leaving here for zero also drops its sign.
  if (d.IsZero()) return "0";
  // Exponent is the position of the decimal point relative to the first digit, one more than the
  // exponent printed below. 0.00001 has -4 and stays plain, 0.000001 has -5 and becomes "1E-6";
  // with precision 15, a value of 16 integer digits takes the exponent form.
  if (d.Exponent > precision || d.Exponent < -4) {
    std::string text = d.Negative ? "-" : "";
    text += d.Digits[0];
    if (d.Digits.size() > 1) {
      text += decimalSeparator;
      text.append(d.Digits, 1, std::string::npos);
    }
    return text + "E" + ExponentText(d.Exponent - 1, exponentDigits, false);
  }
  return d.ToPlainText(decimalSeparator);
}

// Formats exact digits; `maxPrecision` is the largest precision the source type carries.
std::string FormatDigits(TDecimalDigits d, TFloatFormat format, int precision, int digits, int maxPrecision,
                         const TFormatSettings& s) {
  precision = std::clamp(precision, 1, maxPrecision);
  switch (format) {
    case TFloatFormat::ffGeneral: {
      d.Round(precision, -1, TRoundMode::HalfAwayFromZero);
      return GeneralText(d, precision, std::clamp(digits, 0, 4), s.DecimalSeparator);
    }
    case TFloatFormat::ffExponent: {
      d.Round(precision, -1, TRoundMode::HalfAwayFromZero);
      std::string mantissa = d.Digits;
      // Pads to the full precision, so 1.5 with precision 4 gives "1.500E+0". The clamp above
      // guarantees that mantissa[0] exists.
      mantissa.resize(static_cast<std::size_t>(precision), '0');
      std::string text = d.Negative ? "-" : "";
      text += mantissa[0];
      if (precision > 1) {
        text += s.DecimalSeparator;
        text.append(mantissa, 1, std::string::npos);
      }
      // Zero has no leading digit to take an exponent from, so it is given 0.
      int exponent = d.IsZero() ? 0 : d.Exponent - 1;
      return text + "E" + ExponentText(exponent, std::clamp(digits, 0, 4), true);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      // Rounds a copy, because the fallback below must round the original digits; rounding twice
      // could shift the result.
      TDecimalDigits rounded = d;
      rounded.Round(precision, digits, TRoundMode::HalfAwayFromZero);
      // Checked after rounding, since a carry can add an integer digit: 999.9 with precision 3
      // becomes 1000, whose exponent 4 exceeds 3.
      if (rounded.Exponent > precision) {
        d.Round(precision, -1, TRoundMode::HalfAwayFromZero);
        return GeneralText(d, precision, 0, s.DecimalSeparator);
      }
      std::string integerPart;
      // Runs from the highest power down to the units. The lower bound of 1 gives values below one
      // their "0" before the point, as in "0.05".
      for (int power = std::max(rounded.Exponent, 1) - 1; power >= 0; --power)
        integerPart += static_cast<char>('0' + rounded.DigitAt(power));
      // A '\0' separator turns grouping off.
      if (format != TFloatFormat::ffFixed && s.ThousandSeparator != '\0')
        integerPart = GroupThousands(integerPart, s.ThousandSeparator);
      std::string number = integerPart;
      if (digits > 0) {
        number += s.DecimalSeparator;
        for (int power = -1; power >= -digits; --power) number += static_cast<char>('0' + rounded.DigitAt(power));
      }
      // The currency layouts place the sign themselves, so it must not be prefixed before this
      // call.
      if (format == TFloatFormat::ffCurrency) return ApplyCurrencyFormat(number, rounded.Negative, s);
      return rounded.Negative ? "-" + number : number;
    }
  }
  // Reached only when `format` holds none of the enumerators.
  return {};
}

// NaN is tested first, because it compares false with 0 and would otherwise come out as "INF".
std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

AnsiString IntToStr(Int64 value) { return std::to_string(value); }

AnsiString UIntToStr(UInt64 value) { return std::to_string(value); }

AnsiString IntToHex(UInt64 value, int digits) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string text;
  // The body runs at least once, so 0 gives "0" even when `digits` is 0. Padding only lengthens:
  // 0x1A3 with 6 digits gives "0001A3", with 2 it stays "1A3".
  do {
    text.insert(text.begin(), hexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

bool TryStrToInt64(std::string_view text, Int64& value) { return ParseSigned(text, 64, value); }

bool TryStrToInt(std::string_view text, Integer& value) {
  Int64 wide = 0;
  if (!ParseSigned(text, 32, wide)) return false;
  value = static_cast<Integer>(wide);
  return true;
}

bool TryStrToUInt64(std::string_view text, UInt64& value) {
  bool negative = false, hex = false;
  UInt64 magnitude = 0;
  // "-0" is accepted as 0; any other negative number is refused.
  if (!ParseInteger(text, negative, magnitude, hex) || (negative && magnitude != 0)) return false;
  value = magnitude;
  return true;
}

Integer StrToInt(std::string_view text) {
  Integer value = 0;
  if (!TryStrToInt(text, value)) RaiseNotValid(text, "integer value");
  return value;
}

Int64 StrToInt64(std::string_view text) {
  Int64 value = 0;
  if (!TryStrToInt64(text, value)) RaiseNotValid(text, "integer value");
  return value;
}

UInt64 StrToUInt64(std::string_view text) {
  UInt64 value = 0;
  if (!TryStrToUInt64(text, value)) RaiseNotValid(text, "integer value");
  return value;
}

// Out-of-range text gets the default as well: "2147483648" does, while "$80000000" is a valid
// negative number.
Integer StrToIntDef(std::string_view text, Integer defaultValue) {
  Integer value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

Int64 StrToInt64Def(std::string_view text, Int64 defaultValue) {
  Int64 value = 0;
  return TryStrToInt64(text, value) ? value : defaultValue;
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
  TDecimalDigits digits;
  double result = 0;
  if (!ParseDecimal(text, settings.DecimalSeparator, digits) || !digits.ToDouble(result)) return false;
  value = result;
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings()); }

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  double value = 0;
  if (!TryStrToFloat(text, value, settings)) RaiseNotValid(text, "floating point value");
  return value;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings()); }

double StrToFloatDef(std::string_view text, double defaultValue) {
  double value = 0;
  return TryStrToFloat(text, value) ? value : defaultValue;
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  // Must come first, as NaN and the infinities have no decimal digits to format.
  if (!std::isfinite(value)) return NonFinite(value);
  bool fixedPoint = format == TFloatFormat::ffFixed || format == TFloatFormat::ffNumber ||
                    format == TFloatFormat::ffCurrency;
  // These limits mirror the clamps in FormatDigits and have to change together with them. For the
  // general and exponent forms `digits` counts exponent digits, so -1 is passed instead of a
  // number of decimals.
  TDecimalDigits d = TDecimalDigits::FromDoubleForRounding(value, std::clamp(precision, 1, 18),
                                                           fixedPoint ? std::clamp(digits, 0, 18) : -1);
  return FormatDigits(std::move(d), format, precision, digits, 18, settings);
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

AnsiString FloatToStr(double value, const TFormatSettings& settings) {
  // Fifteen digits hide binary noise: the double sum of 0.1 and 0.2 prints as "0.3".
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

AnsiString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings) {
  // The raw value counts ten-thousandths, so 12345 is 1.2345. A 64-bit integer has at most 19
  // digits, so precision 19 drops none of them and only `digits` can round the amount.
  return FormatDigits(TDecimalDigits::FromScaled(value.Raw(), 4), format, 19, digits, 19, settings);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  return CurrToStrF(value, format, digits, FormatSettings());
}

AnsiString CurrToStr(Currency value, const TFormatSettings& settings) {
  return CurrToStrF(value, TFloatFormat::ffGeneral, 0, settings);
}

AnsiString CurrToStr(Currency value) { return CurrToStr(value, FormatSettings()); }

bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& settings) {
  TDecimalDigits digits;
  if (!ParseDecimal(text, settings.DecimalSeparator, digits)) return false;
  // Ties go to the even last digit: "1.00005" becomes 1.0000 and "1.00015" becomes 1.0002. The
  // range check that follows applies to the rounded value.
  digits.Round(-1, 4, TRoundMode::HalfToEven);
  Int64 raw = 0;
  if (!digits.ToScaledInt64(4, raw)) return false;
  value = Currency::FromRaw(raw);
  return true;
}

bool TryStrToCurr(std::string_view text, Currency& value) { return TryStrToCurr(text, value, FormatSettings()); }

Currency StrToCurr(std::string_view text, const TFormatSettings& settings) {
  Currency value;
  if (!TryStrToCurr(text, value, settings)) RaiseNotValid(text, "floating point value");
  return value;
}

Currency StrToCurr(std::string_view text) { return StrToCurr(text, FormatSettings()); }

AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view text, bool& value) {
  double number = 0;
  // Numbers are tried before words, with the current settings' decimal separator. A number out of
  // range falls through to the words and fails there.
  if (TryStrToFloat(text, number)) {
    value = number != 0;
    return true;
  }
  std::string_view word = TrimmedView(text);
  if (SameText(word, "True")) {
    value = true;
    return true;
  }
  if (SameText(word, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view text) {
  bool value = false;
  if (!TryStrToBool(text, value)) RaiseNotValid(text, "boolean value");
  return value;
}

bool StrToBoolDef(std::string_view text, bool defaultValue) {
  bool value = false;
  return TryStrToBool(text, value) ? value : defaultValue;
}

}  // namespace tervane
