#pragma once
// Digit counts of a decimal record, read without changing it.

#include "platform/values/Bcd.h"

namespace tervane {

// Digits from the first non-zero digit to the last non-zero digit, both included; 0 for zero
// (0 0 1 2 3 4 0 0 gives 4).
int BcdSignificantDigits(const TBcd& bcd);
// Fraction digits from the first one up to the last non-zero one; 0 when all are zero
// (12.340 with scale 3 gives 2).
int BcdUsedScale(const TBcd& bcd);
// True when every fraction digit is zero (also for scale 0).
bool IsBcdIntegral(const TBcd& bcd);

}  // namespace tervane
