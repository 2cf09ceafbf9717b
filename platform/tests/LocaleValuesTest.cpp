// Under Wine: the locale's format settings are the host's pinned ones. The table tests of this
// executable run with the locale's settings.
#include <gtest/gtest.h>

#include "platform/text/FormatSettings.h"

namespace tervane {
namespace {

// Passes only where the user's locale yields the same values as KoreanFormatSettings. The fields
// are compared one by one before the whole, so a mismatch names the field and prints both values,
// and EXPECT_EQ carries on to show further differences in the same run.
TEST(LocaleValues, LocaleSettingsEqualThePinnedOnes) {
  TFormatSettings locale = GetLocaleFormatSettings();
  TFormatSettings pinned = KoreanFormatSettings();
  EXPECT_EQ(locale.CurrencyString, pinned.CurrencyString);
  EXPECT_EQ(locale.CurrencyFormat, pinned.CurrencyFormat);
  EXPECT_EQ(locale.NegCurrFormat, pinned.NegCurrFormat);
  EXPECT_EQ(locale.CurrencyDecimals, pinned.CurrencyDecimals);
  EXPECT_EQ(locale.ThousandSeparator, pinned.ThousandSeparator);
  EXPECT_EQ(locale.DecimalSeparator, pinned.DecimalSeparator);
  EXPECT_EQ(locale.DateSeparator, pinned.DateSeparator);
  EXPECT_EQ(locale.TimeSeparator, pinned.TimeSeparator);
  EXPECT_EQ(locale.ListSeparator, pinned.ListSeparator);
  EXPECT_EQ(locale.ShortDateFormat, pinned.ShortDateFormat);
  EXPECT_EQ(locale.LongDateFormat, pinned.LongDateFormat);
  EXPECT_EQ(locale.TimeAMString, pinned.TimeAMString);
  EXPECT_EQ(locale.TimePMString, pinned.TimePMString);
  EXPECT_EQ(locale.ShortTimeFormat, pinned.ShortTimeFormat);
  EXPECT_EQ(locale.LongTimeFormat, pinned.LongTimeFormat);
  EXPECT_EQ(locale.ShortMonthNames, pinned.ShortMonthNames);
  EXPECT_EQ(locale.LongMonthNames, pinned.LongMonthNames);
  EXPECT_EQ(locale.ShortDayNames, pinned.ShortDayNames);
  EXPECT_EQ(locale.LongDayNames, pinned.LongDayNames);
  EXPECT_EQ(locale.TwoDigitYearCenturyWindow, pinned.TwoDigitYearCenturyWindow);
  // Uses the type's own equality, whose failure tells only that something differs.
  EXPECT_TRUE(locale == pinned);
  // The current settings are checked as well, without being assigned in this test, so they must
  // already equal the pinned ones when it runs.
  EXPECT_TRUE(FormatSettings() == pinned);
}

}  // namespace
}  // namespace tervane
