#pragma once
// Currency: a 64-bit integer holding the value times 10000 (four implied decimals), the runtime's
// fixed-point money type. Its range is -922337203685477.5808 to 922337203685477.5807.

#include <compare>

#include "platform/core/Types.h"

namespace tervane {

class Currency {
 public:
  static constexpr Int64 Scale = 10000;

  constexpr Currency() = default;
  // The value with the given stored integer (value × 10000).
  static constexpr Currency FromRaw(Int64 raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  // A whole number; EOverflow beyond the range.
  static Currency FromInt64(Int64 value);

  constexpr Int64 Raw() const { return raw_; }

  constexpr bool operator==(const Currency&) const = default;
  constexpr auto operator<=>(const Currency&) const = default;

  // Sums and differences; EOverflow beyond the range.
  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator-() const;

 private:
  Int64 raw_ = 0;
};

constexpr Currency MinCurrency = Currency::FromRaw(-9223372036854775807LL - 1);
constexpr Currency MaxCurrency = Currency::FromRaw(9223372036854775807LL);

// The double rounded to four decimals, halves to even, from its exact binary value.
// EOverflow for a value beyond the range, EInvalidOp for NaN or infinity.
Currency DoubleToCurr(double value);
// The nearest double.
double CurrToDouble(Currency value);
// False instead of the exceptions.
bool TryDoubleToCurr(double value, Currency& result);

}  // namespace tervane
