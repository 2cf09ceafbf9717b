#include "data/memory/utilities/BcdDigits.h"

#include <algorithm>

namespace tervane {

namespace {

// The digits a record holds. Records come from buffers and the wire: a precision or scale beyond
// the 64 digits of the layout is cut to it rather than read past the record.
int DigitCount(const TBcd& bcd) { return std::min<int>(bcd.Precision, MaxBcdDigits); }
int FractionStart(const TBcd& bcd) { return DigitCount(bcd) - std::min(BcdScale(bcd), DigitCount(bcd)); }

int Digit(const TBcd& bcd, int index) {
  Byte pair = bcd.Fraction[index / 2];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

// The index of the last non-zero digit at or after `from`, or -1.
int LastNonZero(const TBcd& bcd, int from) {
  for (int i = DigitCount(bcd) - 1; i >= from; --i)
    if (Digit(bcd, i) != 0) return i;
  return -1;
}

}  // namespace

int BcdSignificantDigits(const TBcd& bcd) {
  int count = DigitCount(bcd);
  int first = 0;
  // Whole bytes first: two digits at a time.
  while (first + 1 < count && bcd.Fraction[first / 2] == 0) first += 2;
  while (first < count && Digit(bcd, first) == 0) ++first;
  if (first >= count) return 0;
  return LastNonZero(bcd, first) - first + 1;
}

int BcdUsedScale(const TBcd& bcd) {
  int start = FractionStart(bcd);
  int last = LastNonZero(bcd, start);
  return last < 0 ? 0 : last - start + 1;
}

bool IsBcdIntegral(const TBcd& bcd) { return LastNonZero(bcd, FractionStart(bcd)) < 0; }

}  // namespace tervane
