/*
 * Checks Currency, a fixed-point number kept as a 64-bit count of ten-thousandths, so a raw value
 * of 15000 stands for 1.5. Rows included from fixture files drive the conversions from double and
 * text and back to text, with each row naming the raw count involved. Where a conversion has a Try
 * form and a raising form, both get the same input and have to agree. Arithmetic and range limits
 * are checked on literal values at the edges.
 */
#include "platform/numbers/Currency.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/MathErrors.h"
#include "platform/tests/ValueTestSupport.h"
#include "platform/text/NumberText.h"

namespace tervane {
namespace {

using testing::TestSettings;

struct DoubleCase {
  double value;
  bool fits;
  long long raw;
};

const DoubleCase kDoubleCases[] = {
#include "platform/tests/fixtures/CurrencyDoubleCases.inc"
};

TEST(Currency, DoubleRoundsItsExactValueToFourDecimalsHalvesToEven) {
  for (const auto& c : kDoubleCases) {
    SCOPED_TRACE(c.value);
    // The 99 is a marker: a refused conversion has to leave the output as it was, which the else
    // branch checks.
    Currency result = Currency::FromRaw(99);
    EXPECT_EQ(TryDoubleToCurr(c.value, result), c.fits);
    if (c.fits) {
      EXPECT_EQ(result.Raw(), c.raw);
      EXPECT_EQ(DoubleToCurr(c.value).Raw(), c.raw);
    } else {
      EXPECT_EQ(result.Raw(), 99);
      EXPECT_THROW(DoubleToCurr(c.value), EOverflow);
    }
  }
  // Not-a-number has its own exception, while an infinity counts as a value out of range.
  EXPECT_THROW(DoubleToCurr(std::nan("")), EInvalidOp);
  EXPECT_THROW(DoubleToCurr(-HUGE_VAL), EOverflow);
}

struct TextCase {
  const char* text;
  bool valid;
  long long raw;
};

const TextCase kCurrencyTextCases[] = {
#include "platform/tests/fixtures/CurrencyTextCases.inc"
};

TEST(Currency, TextParsesExactlyAndRoundsHalvesToEven) {
  for (const auto& c : kCurrencyTextCases) {
    SCOPED_TRACE(c.text);
    Currency value = Currency::FromRaw(7);
    EXPECT_EQ(TryStrToCurr(c.text, value, TestSettings()), c.valid);
    if (c.valid) {
      EXPECT_EQ(value.Raw(), c.raw);
    } else {
      EXPECT_EQ(value.Raw(), 7);
      // A try block stands here instead of EXPECT_THROW because the message, which quotes the
      // input text, is checked too.
      try {
        StrToCurr(c.text, TestSettings());
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid floating point value");
      }
    }
  }
}

struct ToTextCase {
  long long raw;
  const char* general;
  const char* fixed2;
  const char* number2;
};

const ToTextCase kToTextCases[] = {
#include "platform/tests/fixtures/CurrencyToTextCases.inc"
};

TEST(Currency, TextKeepsAllNineteenDigits) {
  for (const auto& c : kToTextCases) {
    SCOPED_TRACE(c.raw);
    Currency value = Currency::FromRaw(c.raw);
    EXPECT_EQ(CurrToStr(value, TestSettings()), c.general);
    EXPECT_EQ(CurrToStrF(value, TFloatFormat::ffFixed, 2, TestSettings()), c.fixed2);
    EXPECT_EQ(CurrToStrF(value, TFloatFormat::ffNumber, 2, TestSettings()), c.number2);
  }
}

TEST(Currency, ArithmeticRaisesInsteadOfWrapping) {
  EXPECT_EQ((Currency::FromRaw(15000) + Currency::FromRaw(-5000)).Raw(), 10000);
  EXPECT_THROW(MaxCurrency + Currency::FromRaw(1), EOverflow);
  EXPECT_THROW(MinCurrency - Currency::FromRaw(1), EOverflow);
  // The lowest value has no positive counterpart in the range, so even a plain negation can
  // overflow.
  EXPECT_THROW(-MinCurrency, EOverflow);
  // Scaling multiplies by 10000: 922337203685477 becomes 9223372036854770000, which is below the
  // 64-bit limit of 9223372036854775807, while one more would become 9223372036854780000 and pass
  // it.
  EXPECT_EQ(Currency::FromInt64(922337203685477).Raw(), 9223372036854770000LL);
  EXPECT_THROW(Currency::FromInt64(922337203685478), EOverflow);
  EXPECT_LT(Currency::FromRaw(-1), Currency());
}

TEST(Currency, ToDoubleIsTheNearestDouble) {
  EXPECT_EQ(CurrToDouble(Currency::FromRaw(1)), 0.0001);
  EXPECT_EQ(CurrToDouble(MaxCurrency), 922337203685477.5807);
  EXPECT_EQ(CurrToDouble(Currency::FromRaw(-123456)), -12.3456);
}

}  // namespace
}  // namespace tervane
