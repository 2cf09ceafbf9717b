/*
 * Turns integers, doubles and text into a sign, digit string and exponent, rounds that form, and
 * turns it back into doubles, scaled integers or text. Doubles come in by being printed with
 * std::to_chars and read back through Parse. Parse and FromUInt64 finish with Normalize, as does
 * Round after cutting digits, because the zero test, the tie test in Round and Compare all rely on
 * digits without outer zeros. Code that sets Digits by hand must call Normalize before using the
 * value. Conversions that return false leave their output argument as it was.
 */
#include "platform/numbers/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tervane {

namespace {

// Exponents beyond this are refused by Parse: no value of the runtime comes near them, and the
// digit arithmetic stays bounded.
constexpr int MaxParsedExponent = 100000;

// Adds one unit at the last digit of `digits`; true when it carried out of the first digit.
bool IncrementLast(std::string& digits) {
  // The carry runs from the right: "199" becomes "200" and stops there, while "99" becomes "00"
  // and the caller must put the leading 1 in front.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

}  // namespace

int TDecimalDigits::FractionDigits() const {
  // 12.5 is "125" with exponent 2, so one decimal; 120 is "12" with exponent 3, which gives -1 and
  // is raised to 0.
  int fraction = static_cast<int>(Digits.size()) - Exponent;
  return fraction > 0 ? fraction : 0;
}

int TDecimalDigits::DigitAt(int power) const {
  // Digit k (0-based) stands for 10^(Exponent - 1 - k).
  int k = Exponent - 1 - power;
  // Places outside the stored digits are implied zeros, such as the units of 120, held as "12"
  // with exponent 3.
  if (k < 0 || k >= static_cast<int>(Digits.size())) return 0;
  return Digits[static_cast<std::size_t>(k)] - '0';
}

// Dropping a leading zero moves the point, so the exponent falls with it; trailing zeros change
// nothing. "0012500" with exponent 5 becomes "125" with exponent 3, still 125. Zero also loses its
// sign, so there is one form of zero.
void TDecimalDigits::Normalize() {
  std::size_t first = Digits.find_first_not_of('0');
  if (first == std::string::npos) {
    Digits.clear();
    Exponent = 0;
    Negative = false;
    return;
  }
  Digits.erase(0, first);
  Exponent -= static_cast<int>(first);
  Digits.erase(Digits.find_last_not_of('0') + 1);
}

TDecimalDigits TDecimalDigits::FromDouble(double value) {
  TDecimalDigits result;
  // NaN and infinity come back as zero here, so a caller that must tell them apart has to test
  // before calling.
  if (value == 0 || !std::isfinite(value)) return result;
  // The longest exact expansion of a double has 767 significant digits; scientific notation with
  // more precision than that is exact.
  std::array<char, 832> buffer{};
  // A sign, one digit, the point, 780 decimals and an exponent such as e-308 take at most 788
  // characters, so the buffer is large enough.
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::scientific, 780);
  std::string_view text(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  Parse(text, '.', true, result);
  return result;
}

TDecimalDigits TDecimalDigits::ShortestFromDouble(double value) {
  TDecimalDigits result;
  if (value == 0 || !std::isfinite(value)) return result;
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::scientific);
  std::string_view text(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  Parse(text, '.', true, result);
  return result;
}

TDecimalDigits TDecimalDigits::FromDoubleForRounding(double value, int maxDigits, int maxDecimals) {
  if (std::fabs(value) >= std::numeric_limits<double>::min()) {  // normal: the ulp is relative
    TDecimalDigits shortest = ShortestFromDouble(value);
    long long keep = std::numeric_limits<long long>::max();
    if (maxDigits >= 0) keep = maxDigits;
    // For 1234.5 and four decimals keep is 4 + 4 = 8, and the five shortest digits will do. For
    // 2.00005 keep is 5 but there are six digits: they look like a tie, which the binary value is
    // not, so the exact expansion must decide. With no limit keep stays huge and the exact value
    // is returned.
    if (maxDecimals >= 0) keep = std::min<long long>(keep, static_cast<long long>(shortest.Exponent) + maxDecimals);
    if (keep <= 15 && static_cast<long long>(shortest.Digits.size()) <= keep) return shortest;
  }
  return FromDouble(value);
}

TDecimalDigits TDecimalDigits::FromUInt64(UInt64 value) {
  TDecimalDigits result;
  result.Digits = std::to_string(value);
  result.Exponent = static_cast<int>(result.Digits.size());
  result.Normalize();
  return result;
}

TDecimalDigits TDecimalDigits::FromInt64(Int64 value) {
  // The magnitude as unsigned, so the smallest value has no overflow.
  UInt64 magnitude = value < 0 ? 0 - static_cast<UInt64>(value) : static_cast<UInt64>(value);
  TDecimalDigits result = FromUInt64(magnitude);
  result.Negative = value < 0;
  return result;
}

TDecimalDigits TDecimalDigits::FromScaled(Int64 value, int scale) {
  TDecimalDigits result = FromInt64(value);
  // 125000 at scale 4 is "125" with exponent 6, lowered to 2, which reads 12.5. Zero is left out
  // to keep its exponent at 0.
  if (!result.IsZero()) result.Exponent -= scale;
  return result;
}

bool TDecimalDigits::Parse(std::string_view text, char decimalSeparator, bool allowExponent,
                           TDecimalDigits& out) {
  TDecimalDigits result;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    result.Negative = text[pos] == '-';
    ++pos;
  }
  int integerDigits = 0;
  int anyDigits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    result.Digits.push_back(text[pos++]);
    ++integerDigits;
    ++anyDigits;
  }
  if (pos < text.size() && text[pos] == decimalSeparator) {
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      result.Digits.push_back(text[pos++]);
      ++anyDigits;
    }
  }
  // Digits on both sides are counted together, so "5." and ".5" pass and a lone separator does
  // not.
  if (anyDigits == 0) return false;
  // The point sits after the integer digits, leading zeros included, and Normalize corrects for
  // those later. "0012.50e1" gives "001250" with exponent 4 + 1, then "125" with exponent 3, which
  // is 125.
  long long exponent = integerDigits;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    if (!allowExponent) return false;
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      negativeExponent = text[pos] == '-';
      ++pos;
    }
    std::size_t start = pos;
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos++] - '0');
      // Testing after each digit keeps value from overflowing on a long run of exponent digits.
      if (value > MaxParsedExponent) return false;
    }
    if (pos == start) return false;
    exponent += negativeExponent ? -value : value;
  }
  if (pos != text.size()) return false;
  if (exponent > MaxParsedExponent || exponent < -MaxParsedExponent) return false;
  result.Exponent = static_cast<int>(exponent);
  result.Normalize();
  out = std::move(result);
  return true;
}

void TDecimalDigits::Round(int maxDigits, int maxDecimals, TRoundMode mode) {
  if (IsZero()) return;
  long long keep = static_cast<long long>(Digits.size());
  if (maxDigits >= 0) keep = std::min<long long>(keep, maxDigits);
  // Exponent counts the digits before the point, so adding the decimals gives the number of
  // leading digits to keep. It can be 0 or negative for small values.
  if (maxDecimals >= 0) keep = std::min<long long>(keep, static_cast<long long>(Exponent) + maxDecimals);
  if (keep >= static_cast<long long>(Digits.size())) return;
  if (keep < 0) {
    // The whole value lies below half a unit of the last kept place.
    *this = TDecimalDigits();
    return;
  }
  std::size_t cut = static_cast<std::size_t>(keep);
  bool roundUp = false;
  if (mode != TRoundMode::Truncate) {
    char first = Digits[cut];
    // Digits never end in zero, so anything after the first dropped digit is non-zero.
    bool restNonZero = cut + 1 < Digits.size();
    if (first > '5' || (first == '5' && restNonZero)) {
      roundUp = true;
    } else if (first == '5') {
      // With no digit kept, the digit before the cut counts as an even 0, so under HalfToEven
      // 0.00005 at four decimals becomes zero.
      bool lastKeptOdd = cut > 0 && (Digits[cut - 1] - '0') % 2 == 1;
      roundUp = mode == TRoundMode::HalfAwayFromZero || lastKeptOdd;
    }
  }
  Digits.resize(cut);
  if (roundUp) {
    // 9.99996 at four decimals carries "99999" over to "00000", and the new 1 with exponent 2
    // makes it 10. When no digit was kept, as for 0.00007, the 1 is the last kept place itself,
    // giving 0.0001.
    if (Digits.empty() || IncrementLast(Digits)) {
      Digits.insert(Digits.begin(), '1');
      ++Exponent;
    }
  }
  bool negative = Negative;
  Normalize();
  if (!IsZero()) Negative = negative;
}

bool TDecimalDigits::ToDouble(double& value) const {
  if (IsZero()) {
    value = 0.0;
    return true;
  }
  std::string text = "0." + Digits + "e" + std::to_string(Exponent);
  double result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  // from_chars reports this for values too large and too small alike, and the sign of the exponent
  // tells which it was.
  if (ec == std::errc::result_out_of_range) {
    if (Exponent > 0) return false;
    result = 0.0;  // below the smallest subnormal
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  value = Negative ? -result : result;
  return true;
}

bool TDecimalDigits::ToScaledInt64(int scale, Int64& value) const {
  if (IsZero()) {
    value = 0;
    return true;
  }
  long long places = static_cast<long long>(Exponent) + scale;  // digits before the point after scaling
  // Fewer places than digits would leave a non-zero digit after the point, so the value is not
  // whole. 12.5 at scale 4 has 2 + 4 = 6 places for three digits and is padded to 125000. An Int64
  // has at most 19 digits.
  if (places < static_cast<long long>(Digits.size()) || places > 19) return false;
  UInt64 magnitude = 0;
  for (long long i = 0; i < places; ++i) {
    unsigned digit = i < static_cast<long long>(Digits.size()) ? Digits[static_cast<std::size_t>(i)] - '0' : 0;
    if (magnitude > (std::numeric_limits<UInt64>::max() - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  constexpr UInt64 maxPositive = static_cast<UInt64>(std::numeric_limits<Int64>::max());
  if (Negative) {
    if (magnitude > maxPositive + 1) return false;
    // The magnitude of the smallest Int64 does not fit a positive Int64, so it cannot be cast and
    // then negated like the others.
    value = magnitude == maxPositive + 1 ? std::numeric_limits<Int64>::min() : -static_cast<Int64>(magnitude);
  } else {
    if (magnitude > maxPositive) return false;
    value = static_cast<Int64>(magnitude);
  }
  return true;
}

bool TDecimalDigits::ToInt64(Int64& value) const { return ToScaledInt64(0, value); }

std::string TDecimalDigits::ToPlainText(char decimalSeparator) const {
  if (IsZero()) return "0";
  std::string text;
  if (Negative) text.push_back('-');
  int size = static_cast<int>(Digits.size());
  // The point falls before, after or inside the digits: "1" with exponent -2 is 0.001, "12" with 3
  // is 120, "125" with 2 is 12.5.
  if (Exponent <= 0) {
    text += '0';
    text += decimalSeparator;
    text.append(static_cast<std::size_t>(-Exponent), '0');
    text += Digits;
  } else if (Exponent >= size) {
    text += Digits;
    text.append(static_cast<std::size_t>(Exponent - size), '0');
  } else {
    text.append(Digits, 0, static_cast<std::size_t>(Exponent));
    text += decimalSeparator;
    text.append(Digits, static_cast<std::size_t>(Exponent), std::string::npos);
  }
  return text;
}

int TDecimalDigits::Compare(const TDecimalDigits& other) const {
  int sign = IsZero() ? 0 : (Negative ? -1 : 1);
  int otherSign = other.IsZero() ? 0 : (other.Negative ? -1 : 1);
  if (sign != otherSign) return sign < otherSign ? -1 : 1;
  if (sign == 0) return 0;
  int magnitude = 0;
  // Without leading zeros, the larger exponent means the larger magnitude. At equal exponents text
  // order is value order, as "12" sorts before "125"; the sign then turns the result round for
  // negative numbers.
  if (Exponent != other.Exponent) {
    magnitude = Exponent < other.Exponent ? -1 : 1;
  } else {
    int c = Digits.compare(other.Digits);
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return sign * magnitude;
}

std::string DoubleForMessage(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Plain text has no exponent, so 1e300 is written as a 1 and 300 zeros.
  return TDecimalDigits::ShortestFromDouble(value).ToPlainText('.');
}

}  // namespace tervane
