/*
 * Checks TBcd conversions to and from text, double, Int64 and Currency, along with comparison and
 * normalising. Most tests walk a table pulled in from a fixture, parse its text with StrToBcd and
 * hold the result against the expected columns. Results are mostly read back through BcdToStr, so
 * a change to parsing or printing can show up in many tests at once. Bad input is tried in both
 * styles: calls that throw, and calls that return false and must leave their output as it was.
 */
#include "platform/values/Bcd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/tests/ValueTestSupport.h"

namespace tervane {
namespace {

using testing::TestSettings;

struct BcdTextCase {
  const char* text;
  const char* canonical;
  int precision;
  int scale;
  bool negative;
  double asDouble;
  // Differs from `canonical` where the trip through a double drops digits.
  const char* backFromDouble;  // or "E:overflow"
};

const BcdTextCase kBcdTextCases[] = {
#include "platform/tests/fixtures/BcdTextCases.inc"
};

TEST(Bcd, TextToBcdToTextToDoubleAndBack) {
  for (const auto& c : kBcdTextCases) {
    SCOPED_TRACE(c.text);
    TBcd bcd = StrToBcd(c.text, TestSettings());
    EXPECT_EQ(bcd.Precision, c.precision);
    EXPECT_EQ(BcdScale(bcd), c.scale);
    EXPECT_EQ(IsBcdNegative(bcd), c.negative);
    EXPECT_EQ(BcdToStr(bcd, TestSettings()), c.canonical);

    double value = BcdToDouble(bcd);
    // Exact equality, with no tolerance: the conversion has to land on the very double the table
    // gives.
    EXPECT_EQ(value, c.asDouble);
    if (std::strcmp(c.backFromDouble, "E:overflow") == 0) {
      EXPECT_THROW(DoubleToBcd(value), EBcdOverflowException);
    } else {
      TBcd back = DoubleToBcd(value);
      EXPECT_EQ(BcdToStr(back, TestSettings()), c.backFromDouble);
    }
  }
}

TEST(Bcd, DigitsLieInNibblesHighFirst) {
  TBcd bcd = StrToBcd("-12.345", TestSettings());
  ASSERT_EQ(bcd.Precision, 5);
  // The sign and the count of decimals share one field: -12.345 has three decimals, so it holds
  // the sign bit together with 3.
  EXPECT_EQ(bcd.SignSpecialPlaces, BcdSignBit | 3);
  EXPECT_EQ(bcd.Fraction[0], 0x12);
  EXPECT_EQ(bcd.Fraction[1], 0x34);
  // Five digits fill two and a half bytes, so the last digit sits in the high nibble and the low
  // one stays zero.
  EXPECT_EQ(bcd.Fraction[2], 0x50);
  for (int i = 3; i < 32; ++i) EXPECT_EQ(bcd.Fraction[i], 0) << i;
}

struct BcdErrorCase {
  const char* text;
  const char* kind;
};

const BcdErrorCase kErrorCases[] = {
#include "platform/tests/fixtures/BcdErrorCases.inc"
};

TEST(Bcd, BadTextRaisesTheDocumentedErrorNamingTheText) {
  for (const auto& c : kErrorCases) {
    SCOPED_TRACE(c.text);
    // The output starts as a known 7, so even a partial write by the failed parse shows up in the
    // byte comparison.
    TBcd untouched = StrToBcd("7", TestSettings());
    TBcd bcd = untouched;
    EXPECT_FALSE(TryStrToBcd(c.text, bcd, TestSettings()));
    EXPECT_EQ(std::memcmp(&bcd, &untouched, sizeof bcd), 0);
    try {
      StrToBcd(c.text, TestSettings());
      ADD_FAILURE() << "no exception";
    } catch (const EBcdOverflowException& e) {
      // The handler that runs shows which exception type was thrown, so the expected kind is
      // compared with that handler's own name.
      EXPECT_STREQ(c.kind, "overflow");
      // A text longer than an error quotes is named by its start.
      EXPECT_NE(std::string(e.Message()).find("'" + ValueForMessage(c.text) + "'"), std::string::npos) << e.Message();
    } catch (const EConvertError& e) {
      EXPECT_STREQ(c.kind, "convert");
      EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid BCD value");
    }
  }
}

TEST(Bcd, BrokenRecordsRaiseInsteadOfReadingPastTheDigits) {
  TBcd tooLong;
  // The 32 fraction bytes hold 64 digits, so 65 would need a nibble beyond the array.
  tooLong.Precision = 65;
  EXPECT_THROW(BcdToStr(tooLong, TestSettings()), EBcdException);
  TBcd badScale;
  badScale.Precision = 2;
  // Three decimals out of only two digits: the scale may not exceed the precision.
  badScale.SignSpecialPlaces = 3;
  EXPECT_THROW(BcdToDouble(badScale), EBcdException);
  TBcd badNibble;
  badNibble.Precision = 2;
  // The low nibble is 10, no decimal digit, and a precision of 2 makes it count.
  badNibble.Fraction[0] = 0x1A;
  EXPECT_THROW(BcdCompare(badNibble, badNibble), EBcdException);
  // Nibbles beyond the precision are not digits and are ignored.
  TBcd spare;
  spare.Precision = 1;
  spare.Fraction[0] = 0x7F;
  EXPECT_EQ(BcdToStr(spare, TestSettings()), "7");
}

struct BcdCompareCase {
  const char* a;
  const char* b;
  int sign;
};

const BcdCompareCase kBcdCompareCases[] = {
#include "platform/tests/fixtures/BcdCompareCases.inc"
};

TEST(Bcd, CompareIsByValueWhateverTheLayout) {
  for (const auto& c : kBcdCompareCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    TBcd a = StrToBcd(c.a, TestSettings());
    TBcd b = StrToBcd(c.b, TestSettings());
    EXPECT_EQ(BcdCompare(a, b), c.sign);
    // Swapping the operands must flip the sign, and equal values must give 0 both ways.
    EXPECT_EQ(BcdCompare(b, a), -c.sign);
  }
}

struct NormalizeCase {
  const char* text;
  int precision;
  int places;
  bool fits;
  const char* result;
};

const NormalizeCase kNormalizeCases[] = {
#include "platform/tests/fixtures/BcdNormalizeCases.inc"
};

TEST(Bcd, NormalizeDropsFractionDigitsAndRefusesWholePartsThatDoNotFit) {
  for (const auto& c : kNormalizeCases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.precision) + "," + std::to_string(c.places));
    TBcd in = StrToBcd(c.text, TestSettings());
    // Filled with 42 beforehand so that a refused call can be shown to leave the output bytes
    // alone.
    TBcd out = StrToBcd("42", TestSettings());
    TBcd before = out;
    ASSERT_EQ(NormalizeBcd(in, out, c.precision, c.places), c.fits);
    if (c.fits) {
      // The output takes the requested precision and places, even where the value needs fewer
      // digits.
      EXPECT_EQ(out.Precision, c.precision);
      EXPECT_EQ(BcdScale(out), c.places);
      EXPECT_EQ(BcdToStr(out, TestSettings()), c.result);
    } else {
      EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    }
  }
  TBcd value = StrToBcd("1", TestSettings()), out;
  // Precision must lie in 1 to 64, and the places may not exceed it: 0, 65 and 4 with 5 places are
  // each refused.
  EXPECT_FALSE(NormalizeBcd(value, out, 0, 0));
  EXPECT_FALSE(NormalizeBcd(value, out, 65, 0));
  EXPECT_FALSE(NormalizeBcd(value, out, 4, 5));
}

// Rounding and truncating have separate fit flags because they part at the edge of the range:
// 9223372036854775807.5 truncates to a value that fits but rounds to one that does not.
struct IntegerCase {
  const char* text;
  bool roundedFits;
  long long rounded;
  bool truncatedFits;
  long long truncated;
};

const IntegerCase kIntegerCases[] = {
#include "platform/tests/fixtures/BcdIntegerCases.inc"
};

TEST(Bcd, ToInt64RoundsHalvesToEvenOrTruncatesAndRaisesBeyondTheRange) {
  for (const auto& c : kIntegerCases) {
    SCOPED_TRACE(c.text);
    TBcd bcd = StrToBcd(c.text, TestSettings());
    if (c.roundedFits)
      EXPECT_EQ(BcdToInt64(bcd), c.rounded);
    else
      EXPECT_THROW(BcdToInt64(bcd), EBcdOverflowException);
    if (c.truncatedFits)
      EXPECT_EQ(BcdToInt64(bcd, true), c.truncated);
    else
      EXPECT_THROW(BcdToInt64(bcd, true), EBcdOverflowException);
  }
}

TEST(Bcd, IntegerAndCurrencyConversionsAreExact) {
  // The lowest Int64 is built by subtraction because its positive digits alone do not fit a long
  // long literal.
  EXPECT_EQ(BcdToStr(IntegerToBcd(-9223372036854775807LL - 1), TestSettings()), "-9223372036854775808");
  EXPECT_EQ(BcdToStr(IntegerToBcd(0), TestSettings()), "0");
  // A raw Currency counts ten-thousandths, so -123456 is -12.3456 with four decimals.
  TBcd fromCurrency = CurrToBcd(Currency::FromRaw(-123456));
  EXPECT_EQ(BcdScale(fromCurrency), 4);
  EXPECT_EQ(BcdToStr(fromCurrency, TestSettings()), "-12.3456");
  // In raw units this is 123456.5, which goes down to the even 123456; the next line's 123457.5
  // goes up to 123458.
  EXPECT_EQ(BcdToCurr(StrToBcd("12.34565", TestSettings())).Raw(), 123456);  // half to even
  EXPECT_EQ(BcdToCurr(StrToBcd("12.34575", TestSettings())).Raw(), 123458);
  EXPECT_EQ(BcdToCurr(StrToBcd("922337203685477.5807", TestSettings())).Raw(), MaxCurrency.Raw());
  // One ten-thousandth above the largest Currency, whose raw value is the largest Int64.
  EXPECT_THROW(BcdToCurr(StrToBcd("922337203685477.5808", TestSettings())), EBcdOverflowException);
  Currency untouched = Currency::FromRaw(5);
  EXPECT_FALSE(BcdToCurr(StrToBcd("1E20", TestSettings()), untouched));
  EXPECT_EQ(untouched.Raw(), 5);
}

TEST(Bcd, DoubleConversionRefusesWhatItCannotHold) {
  EXPECT_THROW(DoubleToBcd(std::nan("")), EBcdOverflowException);
  EXPECT_THROW(DoubleToBcd(HUGE_VAL), EBcdOverflowException);
  // 1e70 needs 71 whole digits, more than the 64 a TBcd holds.
  EXPECT_THROW(DoubleToBcd(1e70), EBcdOverflowException);
  // Below 64 decimals a double rounds to zero like any digit beyond the fifteenth.
  EXPECT_EQ(BcdToStr(DoubleToBcd(1e-70), TestSettings()), "0");
}

TEST(Bcd, TextUsesTheSettingsDecimalSeparator) {
  TFormatSettings comma = TestSettings();
  comma.DecimalSeparator = ',';
  TBcd bcd = StrToBcd("-1,25", comma);
  EXPECT_EQ(BcdToStr(bcd, comma), "-1,25");
  // The separator belongs to the settings and not to the value, so the same record prints with
  // either one.
  EXPECT_EQ(BcdToStr(bcd, TestSettings()), "-1.25");
  TBcd untouched;
  EXPECT_FALSE(TryStrToBcd("1.25", untouched, comma));
}

}  // namespace
}  // namespace tervane
