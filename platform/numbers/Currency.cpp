/*
 * Adds, subtracts and negates currencies with overflow checks and converts them to and from
 * double. Sums and differences work directly on the stored integers, since both sides share one
 * scale. Conversions from and to double pass through TDecimalDigits instead of multiplying or
 * dividing by 10000 in floating point.
 */
#include "platform/numbers/Currency.h"

#include <cmath>
#include <string>

#include "platform/core/MathErrors.h"
#include "platform/numbers/DecimalDigits.h"

namespace tervane {

namespace {

[[noreturn]] void RaiseCurrencyOverflow(const std::string& what) {
  throw EOverflow(what + " is out of the currency range");
}

}  // namespace

Currency Currency::FromInt64(Int64 value) {
  constexpr Int64 limit = 922337203685477;  // the whole part of the largest currency
  if (value > limit || value < -limit - 1) RaiseCurrencyOverflow(std::to_string(value));
  return FromRaw(value * Scale);
}

Currency Currency::operator+(Currency other) const {
  Int64 sum = 0;
  if (__builtin_add_overflow(raw_, other.raw_, &sum))
    RaiseCurrencyOverflow(TDecimalDigits::FromScaled(raw_, 4).ToPlainText('.') + " + " +
                          TDecimalDigits::FromScaled(other.raw_, 4).ToPlainText('.'));
  return FromRaw(sum);
}

Currency Currency::operator-(Currency other) const {
  Int64 difference = 0;
  if (__builtin_sub_overflow(raw_, other.raw_, &difference))
    RaiseCurrencyOverflow(TDecimalDigits::FromScaled(raw_, 4).ToPlainText('.') + " - " +
                          TDecimalDigits::FromScaled(other.raw_, 4).ToPlainText('.'));
  return FromRaw(difference);
}

// The checked subtraction makes negating MinCurrency throw, because its positive counterpart lies
// one unit past MaxCurrency.
Currency Currency::operator-() const { return Currency() - *this; }

// On failure result keeps its old value. 0.03125 is an exact tie at four decimals and goes to the
// even 0.0312, raw 312, while 0.09375 goes to 0.0938, raw 938.
bool TryDoubleToCurr(double value, Currency& result) {
  if (!std::isfinite(value)) return false;
  TDecimalDigits digits = TDecimalDigits::FromDoubleForRounding(value, -1, 4);
  digits.Round(-1, 4, TRoundMode::HalfToEven);
  Int64 raw = 0;
  if (!digits.ToScaledInt64(4, raw)) return false;
  result = Currency::FromRaw(raw);
  return true;
}

Currency DoubleToCurr(double value) {
  Currency result;
  if (TryDoubleToCurr(value, result)) return result;
  if (std::isnan(value)) throw EInvalidOp("NaN cannot be converted to a currency");
  RaiseCurrencyOverflow(DoubleForMessage(value));
}

double CurrToDouble(Currency value) {
  double result = 0;
  TDecimalDigits::FromScaled(value.Raw(), 4).ToDouble(result);
  return result;
}

}  // namespace tervane
