/*
 * Turns numbers and booleans into text and back, mostly by running tables of cases through the
 * converters. The floating point rows come from fixture files included as initializers, so each
 * row must follow the field order of the struct above its table. Separators and currency patterns
 * arrive in a settings object, and a test that needs other ones changes its own copy. In the
 * parsing tables every text goes through the Try form, which reports failure by its result, and
 * bad text also goes through the throwing form, which must raise EConvertError.
 */
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tests/ValueTestSupport.h"

namespace tervane {
namespace {

using testing::TestSettings;

struct FloatToStrCase {
  double value;
  const char* text;
};

const FloatToStrCase kFloatToStrCases[] = {
#include "platform/tests/fixtures/FloatToStrCases.inc"
};

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  for (const auto& c : kFloatToStrCases) {
    // The rows share one expectation, so without the trace a failure would not tell which fixture
    // row it came from.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value, TestSettings()), c.text);
  }
}

TEST(FloatToStr, NonFiniteValuesHaveNames) {
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), TestSettings()), "NAN");
  EXPECT_EQ(FloatToStr(HUGE_VAL, TestSettings()), "INF");
  EXPECT_EQ(FloatToStr(-HUGE_VAL, TestSettings()), "-INF");
}

// Precision and digits are both plain integers passed on in this order; swapping them in a row
// would still compile and change the expected text.
struct FloatToStrFCase {
  double value;
  TFloatFormat format;
  int precision;
  int digits;
  const char* text;
};

const FloatToStrFCase kFloatToStrFCases[] = {
#include "platform/tests/fixtures/FloatToStrFCases.inc"
};

// Rounding in two stages can give another result: 1.0049 to two places is 1.00, but by way of
// 1.005 it would become 1.01.
TEST(FloatToStrF, FormatsRoundOnceHalvesAwayFromZero) {
  for (const auto& c : kFloatToStrFCases) {
    SCOPED_TRACE(std::string(c.text) + " format " + std::to_string(static_cast<int>(c.format)) + " " +
                 std::to_string(c.precision) + "/" + std::to_string(c.digits));
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, TestSettings()), c.text);
  }
}

TEST(FloatToStrF, SeparatorsComeFromTheSettings) {
  // A copy, because TestSettings returns a reference to one constant object shared by the tests.
  TFormatSettings s = TestSettings();
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  EXPECT_EQ(FloatToStrF(-1234567.891, TFloatFormat::ffNumber, 15, 2, s), "-1.234.567,89");
  EXPECT_EQ(FloatToStr(0.5, s), "0,5");
}

// Positive and negative patterns are chosen independently, as the last row shows by pairing 0 with
// 12. Patterns 0 and 15 mark a negative amount with parentheses instead of a minus; 2, 9, 3, 15
// and 12 put a space beside the currency sign.
TEST(FloatToStrF, CurrencyFormatFollowsTheSettingsPatterns) {
  TFormatSettings s = TestSettings();
  s.CurrencyString = AnsiString("$");  // moved in: a literal assignment trips a false -Wrestrict of GCC 12 (i686, -O3)
  struct Case {
    int positive, negative;
    const char* plus;
    const char* minus;
  } cases[] = {{0, 0, "$1,234.50", "($1,234.50)"}, {1, 5, "1,234.50$", "-1,234.50$"},
               {2, 9, "$ 1,234.50", "-$ 1,234.50"}, {3, 15, "1,234.50 $", "(1,234.50 $)"},
               {0, 12, "$1,234.50", "$ -1,234.50"}};
  for (const auto& c : cases) {
    s.CurrencyFormat = static_cast<Byte>(c.positive);
    s.NegCurrFormat = static_cast<Byte>(c.negative);
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, s), c.plus);
    EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, s), c.minus);
  }
}

struct StrToFloatCase {
  const char* text;
  bool valid;
  double value;
};

const StrToFloatCase kStrToFloatCases[] = {
#include "platform/tests/fixtures/StrToFloatCases.inc"
};

TEST(StrToFloat, ParsesWithTheSettingsSeparatorAndNamesBadText) {
  for (const auto& c : kStrToFloatCases) {
    SCOPED_TRACE(c.text);
    // A marker value: text that fails to parse must leave the caller's variable at 42.
    double value = 42;
    // A wrong verdict ends the whole test, since the checks below depend on which branch is right.
    ASSERT_EQ(TryStrToFloat(c.text, value, TestSettings()), c.valid);
    if (c.valid) {
      // Compared without tolerance, so a result off by its last bit fails.
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(value, 42);
      try {
        StrToFloat(c.text, TestSettings());
        // Records the failure and goes on with the next row, where FAIL would leave the test.
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid floating point value");
      }
    }
  }
}

// Decimal text must fit the signed range, while hexadecimal text may fill all bits of the width:
// $FFFFFFFF is -1 in 32 bits and 4294967295 in 64. $100000000 needs a 33rd bit, so just the wider
// parser takes it. Leading blanks are accepted, trailing ones are not.
TEST(StrToInt, DecimalAndHexadecimalWithinTheWidth) {
  struct Case {
    const char* text;
    bool valid32;
    Integer value32;
    bool valid64;
    Int64 value64;
  } cases[] = {
      {"0", true, 0, true, 0},
      {"  -42", true, -42, true, -42},
      {"+7", true, 7, true, 7},
      {"2147483647", true, 2147483647, true, 2147483647},
      {"2147483648", false, 0, true, 2147483648LL},
      {"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
      {"$7FFFFFFF", true, 2147483647, true, 2147483647},
      {"$FFFFFFFF", true, -1, true, 4294967295LL},
      {"0x1f", true, 31, true, 31},
      {"-$10", true, -16, true, -16},
      {"$100000000", false, 0, true, 4294967296LL},
      {"9223372036854775807", false, 0, true, 9223372036854775807LL},
      {"-9223372036854775808", false, 0, true, -9223372036854775807LL - 1},
      {"9223372036854775808", false, 0, false, 0},
      {"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
      {"42 ", false, 0, false, 0},
      {"4x", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"$", false, 0, false, 0},
      {"1.0", false, 0, false, 0},
      {"99999999999999999999999", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 5, so a parser that reports success without storing a result is caught.
    Integer v32 = 5;
    Int64 v64 = 5;
    EXPECT_EQ(TryStrToInt(c.text, v32), c.valid32);
    EXPECT_EQ(TryStrToInt64(c.text, v64), c.valid64);
    if (c.valid32) {
      EXPECT_EQ(v32, c.value32);
    }
    if (c.valid64) {
      EXPECT_EQ(v64, c.value64);
    }
    if (!c.valid32) {
      try {
        StrToInt(c.text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid integer value");
      }
    }
    if (!c.valid64) {
      EXPECT_THROW(StrToInt64(c.text), EConvertError);
    }
  }
  EXPECT_EQ(StrToIntDef("x", -2147483647), -2147483647);
  EXPECT_EQ(StrToUInt64("18446744073709551615"), 18446744073709551615ULL);
  // A sign is refused rather than wrapped round to the largest unsigned value.
  EXPECT_THROW(StrToUInt64("-1"), EConvertError);
}

TEST(IntToStr, DecimalAndHexadecimal) {
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(UIntToStr(18446744073709551615ULL), "18446744073709551615");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The second argument is a minimum: 4 pads FF to 00FF, but 1 cuts nothing from eight digits. The
  // cast keeps -1 at 32 bits.
  EXPECT_EQ(IntToHex(static_cast<LongWord>(-1), 1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

// Any nonzero number counts as true, so 2 and -1 both pass, while a shortened or lengthened word
// is refused. Blanks are allowed on both sides here.
TEST(Booleans, WordsInAnyCaseOrNumbers) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
  struct Case {
    const char* text;
    bool valid;
    bool value;
  } cases[] = {{"True", true, true}, {"TRUE", true, true}, {"false", true, false}, {" False ", true, false},
               {"2", true, true}, {"0", true, false}, {"-1", true, true}, {"0.0", true, false},
               {"yes", false, false}, {"", false, false}, {"Truee", false, false}, {"T", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected value, so a parser that stores nothing cannot pass by
    // chance.
    bool value = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    } else {
      try {
        StrToBool(c.text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid boolean value");
      }
    }
  }
}

}  // namespace
}  // namespace tervane
