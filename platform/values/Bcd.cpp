/*
 * Converts packed decimal values of up to 64 digits to and from text, double, Int64 and Currency.
 * Reading goes through ToDigits, which checks the value and yields a TDecimalDigits, where
 * rounding and comparing happen. LayOut packs results again, called directly by NormalizeBcd and
 * otherwise through Fit, which picks precision and scale. A value that does not fit gives false or
 * raises EBcdOverflowException.
 */
#include "platform/values/Bcd.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/numbers/DecimalDigits.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

TDecimalDigits ToDigits(const TBcd& bcd) {
  CheckBcd(bcd);
  TDecimalDigits d;
  d.Negative = IsBcdNegative(bcd);
  // The digits count as a fraction times a power of ten: 123.45 has precision 5 and scale 2, so
  // 12345 gets exponent 3, that is 0.12345 times 1000.
  d.Exponent = bcd.Precision - BcdScale(bcd);
  d.Digits.reserve(bcd.Precision);
  for (int i = 0; i < bcd.Precision; ++i) d.Digits.push_back(static_cast<char>('0' + BcdDigit(bcd, i)));
  d.Normalize();
  return d;
}

// Lays `d` out with `precision` digits of which `scale` follow the point; the caller has checked
// that the value fits.
TBcd LayOut(const TDecimalDigits& d, int precision, int scale) {
  TBcd bcd;
  bcd.Precision = static_cast<Byte>(precision);
  bcd.SignSpecialPlaces = static_cast<Byte>(scale);
  int integerDigits = precision - scale;
  // DigitAt is asked by power of ten: for 123.45, i = 0 asks for 2, the hundreds, and i = 3 for
  // -1, the tenths.
  for (int i = 0; i < precision; ++i) SetBcdDigit(bcd, i, d.DigitAt(integerDigits - 1 - i));
  // A zero is stored without a sign.
  if (d.Negative && !d.IsZero()) bcd.SignSpecialPlaces |= BcdSignBit;
  return bcd;
}

// The smallest layout that keeps `scale` decimals (at least the value's own), dropping written
// trailing zeros when 64 digits would not hold them. False when the value needs more than 64.
bool Fit(const TDecimalDigits& d, int scale, TBcd& bcd) {
  scale = std::max(scale, d.FractionDigits());
  int integerDigits = d.IntegerDigits();
  // A number written with 63 integer digits and ".00" would need 65 digits; with the value's own 0
  // decimals it needs 63.
  if (integerDigits + scale > MaxBcdDigits) scale = d.FractionDigits();
  if (integerDigits + scale > MaxBcdDigits) return false;
  // At least one digit, so a zero does not come out with precision 0.
  bcd = LayOut(d, std::max(1, integerDigits + scale), scale);
  return true;
}

[[noreturn]] void RaiseOverflow(const std::string& text, const char* what) {
  throw EBcdOverflowException("'" + ValueForMessage(text) + "' " + what);
}

// Parses the trimmed text; 0 on success, 1 for bad syntax, 2 for a value beyond 64 digits.
int ParseBcd(std::string_view text, char decimalSeparator, TBcd& bcd) {
  text = TrimmedView(text);
  TDecimalDigits d;
  if (!TDecimalDigits::Parse(text, decimalSeparator, true, d)) return 1;
  // The scale as written: the fraction digits less a positive exponent.
  long long writtenScale = 0;
  std::size_t separator = text.find(decimalSeparator);
  std::size_t exponentMark = text.find_first_of("eE");
  // "1.50e1" has two digits between the point and the e; less the exponent 1 that leaves one
  // decimal, 15.0.
  if (separator != std::string_view::npos)
    writtenScale = static_cast<long long>(std::min(exponentMark, text.size()) - separator - 1);
  if (exponentMark != std::string_view::npos) {
    std::string_view exponentText = text.substr(exponentMark + 1);
    long long exponent = std::stoll(std::string(exponentText));
    writtenScale -= exponent;
  }
  // "12e3" gives -3, which becomes 0. The upper bound keeps the cast to int in range, and Fit
  // drops what 64 digits cannot hold.
  writtenScale = std::clamp<long long>(writtenScale, 0, 1000);
  return Fit(d, static_cast<int>(writtenScale), bcd) ? 0 : 2;
}

}  // namespace

int BcdDigit(const TBcd& bcd, int index) {
  // Two digits share a byte, the even index in the high half: 0x47 holds 4, then 7. Bad data can
  // yield 10 to 15, which CheckBcd looks for.
  Byte pair = bcd.Fraction[index / 2];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

// Keeps the other digit of the byte. The caller passes a digit from 0 to 9.
void SetBcdDigit(TBcd& bcd, int index, int digit) {
  Byte& pair = bcd.Fraction[index / 2];
  if (index % 2 == 0)
    pair = static_cast<Byte>((pair & 0x0F) | (digit << 4));
  else
    pair = static_cast<Byte>((pair & 0xF0) | digit);
}

// The scale may equal the precision, which leaves no integer digits; precision 0 passes only with
// scale 0.
void CheckBcd(const TBcd& bcd) {
  if (bcd.Precision > MaxBcdDigits || BcdScale(bcd) > std::max<int>(bcd.Precision, 0) ||
      (bcd.Precision == 0 && BcdScale(bcd) != 0))
    throw EBcdException("Invalid BCD value: precision " + std::to_string(bcd.Precision) + ", scale " +
                        std::to_string(BcdScale(bcd)));
  for (int i = 0; i < bcd.Precision; ++i)
    if (BcdDigit(bcd, i) > 9)
      throw EBcdException("Invalid BCD value: digit " + std::to_string(i) + " is " +
                          std::to_string(BcdDigit(bcd, i)));
}

bool IsBcdZero(const TBcd& bcd) { return ToDigits(bcd).IsZero(); }

AnsiString BcdToStr(const TBcd& bcd, const TFormatSettings& settings) {
  return ToDigits(bcd).ToPlainText(settings.DecimalSeparator);
}

AnsiString BcdToStr(const TBcd& bcd) { return BcdToStr(bcd, FormatSettings()); }

bool TryStrToBcd(std::string_view text, TBcd& bcd, const TFormatSettings& settings) {
  // Parsed into a local, so bcd keeps its old value on failure.
  TBcd result;
  if (ParseBcd(text, settings.DecimalSeparator, result) != 0) return false;
  bcd = result;
  return true;
}

bool TryStrToBcd(std::string_view text, TBcd& bcd) { return TryStrToBcd(text, bcd, FormatSettings()); }

TBcd StrToBcd(std::string_view text, const TFormatSettings& settings) {
  TBcd result;
  switch (ParseBcd(text, settings.DecimalSeparator, result)) {
    case 0:
      return result;
    case 1:
      RaiseNotValid(text, "BCD value");
    default:
      RaiseOverflow(std::string(text), "needs more than 64 BCD digits");
  }
}

TBcd StrToBcd(std::string_view text) { return StrToBcd(text, FormatSettings()); }

TBcd DoubleToBcd(double value) {
  if (!std::isfinite(value))
    throw EBcdOverflowException(std::string(std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF")) +
                                " cannot be converted to a BCD value");
  TDecimalDigits d = TDecimalDigits::FromDoubleForRounding(value, 15, MaxBcdDigits);
  // Fifteen significant digits drop the binary tail: 0.1 is stored as 0.1, not
  // 0.1000000000000000055. From 1e64 up the integer digits no longer fit and the call raises.
  d.Round(15, MaxBcdDigits, TRoundMode::HalfAwayFromZero);
  TBcd bcd;
  if (!Fit(d, 0, bcd)) RaiseOverflow(d.ToPlainText('.'), "needs more than 64 BCD digits");
  return bcd;
}

double BcdToDouble(const TBcd& bcd) {
  double value = 0;
  ToDigits(bcd).ToDouble(value);  // 64 digits never leave the double range
  return value;
}

TBcd IntegerToBcd(Int64 value) {
  TBcd bcd;
  // The answer needs no check: an Int64 has at most 19 digits.
  Fit(TDecimalDigits::FromInt64(value), 0, bcd);
  return bcd;
}

Int64 BcdToInt64(const TBcd& bcd, bool truncate) {
  TDecimalDigits d = ToDigits(bcd);
  // Truncating turns 2.9 into 2 and -2.9 into -2. Otherwise a half goes to the even neighbour: 2.5
  // to 2, 3.5 to 4.
  d.Round(-1, 0, truncate ? TRoundMode::Truncate : TRoundMode::HalfToEven);
  Int64 value = 0;
  if (!d.ToInt64(value)) RaiseOverflow(BcdToStr(bcd, TFormatSettings()), "is out of the Int64 range");
  return value;
}

TBcd CurrToBcd(Currency value) {
  TBcd bcd;
  // Raw counts ten-thousandths. Asking for 4 decimals keeps trailing zeros, so 2.5 gets precision
  // 5 and scale 4.
  Fit(TDecimalDigits::FromScaled(value.Raw(), 4), 4, bcd);
  return bcd;
}

bool BcdToCurr(const TBcd& bcd, Currency& value) {
  TDecimalDigits d = ToDigits(bcd);
  d.Round(-1, 4, TRoundMode::HalfToEven);
  Int64 raw = 0;
  // On failure value keeps what it held; the other overload turns this answer into an exception.
  if (!d.ToScaledInt64(4, raw)) return false;
  value = Currency::FromRaw(raw);
  return true;
}

Currency BcdToCurr(const TBcd& bcd) {
  Currency value;
  if (!BcdToCurr(bcd, value)) RaiseOverflow(BcdToStr(bcd, TFormatSettings()), "is out of the currency range");
  return value;
}

int BcdCompare(const TBcd& a, const TBcd& b) { return ToDigits(a).Compare(ToDigits(b)); }

bool NormalizeBcd(const TBcd& in, TBcd& out, int precision, int places) {
  if (precision < 1 || precision > MaxBcdDigits || places < 0 || places > precision) return false;
  TDecimalDigits d = ToDigits(in);
  // Extra decimals are cut, not rounded: 123.456 with precision 5 and places 2 becomes 123.45.
  // With precision 4 its three integer digits exceed the two available, and out stays as it was.
  d.Round(-1, places, TRoundMode::Truncate);
  if (d.IntegerDigits() > precision - places) return false;
  out = LayOut(d, precision, places);
  return true;
}

}  // namespace tervane
