/*
 * Checks the rounding of decimal digits in two ways. Doubles prepared by FromDoubleForRounding
 * must round to the same digits, exponent and sign as their full expansion from FromDouble, and
 * decimal texts are parsed, rounded in three modes and compared as plain text.
 */
#include "platform/numbers/DecimalDigits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace tervane {
namespace {

// The shortcut through the shortest digits must round exactly as the exact expansion does.
TEST(DecimalDigits, ShortcutRoundsLikeTheExactValue) {
  std::mt19937_64 random(20240305);
  // Each pair limits the significant digits and the decimals, in that order; -1 leaves a limit
  // out.
  const int limits[][2] = {{15, -1}, {7, -1}, {1, -1}, {18, -1}, {-1, 4}, {15, 2}, {18, 4}, {4, 6}, {15, 0}};
  for (int i = 0; i < 4000; ++i) {
    double value = 0;
    switch (i % 4) {
      case 0:  // any bit pattern
        value = std::bit_cast<double>(random());
        break;
      case 1:  // values with few decimals, the common case
        value = static_cast<double>(static_cast<std::int64_t>(random() % 2000000001) - 1000000000) / 1000.0;
        break;
      case 2:  // near halves at the fourth decimal
        // With 12345 this gives 1.23455, a tie in its shortest digits. The double itself usually
        // lies slightly above or below the tie, and that side must decide the rounding, so the
        // shortcut can't trust the short digits here.
        value = (static_cast<double>(random() % 100000000) + 0.5) / 10000.0;
        break;
      default:  // large integers around 2^53
        value = static_cast<double>(random() >> (random() % 20));
        break;
    }
    if (!std::isfinite(value)) continue;
    const TDecimalDigits expansion = TDecimalDigits::FromDouble(value);
    for (const auto& limit : limits) {
      for (TRoundMode mode : {TRoundMode::HalfAwayFromZero, TRoundMode::HalfToEven}) {
        TDecimalDigits quick = TDecimalDigits::FromDoubleForRounding(value, limit[0], limit[1]);
        TDecimalDigits exact = expansion;
        quick.Round(limit[0], limit[1], mode);
        exact.Round(limit[0], limit[1], mode);
        ASSERT_EQ(quick.Digits, exact.Digits) << value << " " << limit[0] << "/" << limit[1];
        ASSERT_EQ(quick.Exponent, exact.Exponent) << value;
        ASSERT_EQ(quick.Negative, exact.Negative) << value;
      }
    }
  }
}

TEST(DecimalDigits, RoundingModesAtTies) {
  // The texts are parsed as decimals, so the ties are exact. Half to even looks at the digit kept:
  // 0.125 goes down to 0.12, 0.135 up to 0.14. In 9.995 the carry runs through to 10.00, and
  // trailing zeros are dropped. A negative value rounded to zero loses its sign.
  struct Case {
    const char* text;
    int decimals;
    const char* away;
    const char* even;
    const char* truncated;
  } cases[] = {{"0.125", 2, "0.13", "0.12", "0.12"},   {"0.135", 2, "0.14", "0.14", "0.13"},
               {"-2.5", 0, "-3", "-2", "-2"},          {"0.5", 0, "1", "0", "0"},
               {"9.995", 2, "10", "10", "9.99"},        {"0.0004", 3, "0", "0", "0"},
               {"0.0005", 3, "0.001", "0", "0"},        {"0.00051", 3, "0.001", "0.001", "0"},
               {"-0.0004", 3, "0", "0", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDecimalDigits d;
    ASSERT_TRUE(TDecimalDigits::Parse(c.text, '.', false, d));
    TDecimalDigits away = d, even = d, truncated = d;
    away.Round(-1, c.decimals, TRoundMode::HalfAwayFromZero);
    even.Round(-1, c.decimals, TRoundMode::HalfToEven);
    truncated.Round(-1, c.decimals, TRoundMode::Truncate);
    EXPECT_EQ(away.ToPlainText('.'), c.away);
    EXPECT_EQ(even.ToPlainText('.'), c.even);
    EXPECT_EQ(truncated.ToPlainText('.'), c.truncated);
  }
}

}  // namespace
}  // namespace tervane
