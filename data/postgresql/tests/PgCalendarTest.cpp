// Day and tick arithmetic: the calendar table, its round trip over ten thousand years and its
// limits, and the moves between PostgreSQL values and the platform's date-times.

#include <gtest/gtest.h>

#include <cmath>

#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using TS = TCustomPgTimeStamp;

template <class F>
void ExpectConvertError(F&& action, const char* message) {
  try {
    action();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(PgCalendar, KnownDaysBothWays) {
  struct Case {
    Integer year, month, day, days;
  } cases[] = {
      {2000, 1, 1, 0},          {1899, 12, 30, -36526},  {1970, 1, 1, -10957},   {1, 1, 1, -730119},
      {-1, 12, 31, -730120},    {2024, 2, 29, 8825},     {9999, 12, 31, 2921939}, {-4714, 11, 24, -2451545},
      {2000, 2, 29, 59},        {1900, 3, 1, -36465},    {-44, 3, 15, -746117},   {5874897, 12, 31, 2145031948},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TS::DateToDays(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
    Integer year = 0, month = 0, day = 0;
    TS::DaysToDate(c.days, year, month, day);
    EXPECT_EQ(year, c.year) << c.days;
    EXPECT_EQ(month, c.month) << c.days;
    EXPECT_EQ(day, c.day) << c.days;
  }
}

TEST(PgCalendar, EveryDayFrom4713BCTo7000ADRoundTrips) {
  Integer first = TS::DateToDays(-4713, 1, 1), last = TS::DateToDays(7000, 12, 31);
  Integer year = 0, month = 0, day = 0;
  TS::DaysToDate(first, year, month, day);
  for (Integer days = first; days <= last; ++days) {
    Integer y = 0, m = 0, d = 0;
    TS::DaysToDate(days, y, m, d);
    // Each day follows the previous one in the calendar.
    bool nextDay = y == year && m == month && d == day + 1;
    bool nextMonth = d == 1 && ((y == year && m == month + 1) || (month == 12 && m == 1 && (y == year + 1 || (year == -1 && y == 1))));
    ASSERT_TRUE(days == first || nextDay || nextMonth) << days << ": " << y << "-" << m << "-" << d;
    ASSERT_EQ(TS::DateToDays(y, m, d), days) << y << "-" << m << "-" << d;
    year = y;
    month = m;
    day = d;
  }
  EXPECT_EQ(year, 7000);
  EXPECT_EQ(TS::DayOfWeek(TS::DateToDays(2024, 3, 15)), 5);  // a Friday
  EXPECT_EQ(TS::DayOfWeek(TS::DateToDays(-44, 3, 15)), 5);
}

TEST(PgCalendar, DatesOutsideTheCalendarOrTheMonthAreRefused) {
  ExpectConvertError([] { TS::DateToDays(-4714, 11, 23); }, "Value is either too large or too small for PgTimeStamp");
  ExpectConvertError([] { TS::DateToDays(-4715, 12, 31); }, "Value is either too large or too small for PgTimeStamp");
  ExpectConvertError([] { TS::DateToDays(5874898, 1, 1); }, "Value is either too large or too small for PgTimeStamp");
  ExpectConvertError([] { TS::DateToDays(2023, 2, 29); }, "Day is out of range");
  ExpectConvertError([] { TS::DateToDays(1900, 2, 29); }, "Day is out of range");
  ExpectConvertError([] { TS::DateToDays(2023, 4, 31); }, "Day is out of range");
  ExpectConvertError([] { TS::DateToDays(2023, 4, 0); }, "Day is out of range");
  ExpectConvertError([] { TS::DateToDays(2023, 13, 1); }, "Month is out of range");
  ExpectConvertError([] { TS::DateToDays(2023, 0, 1); }, "Month is out of range");
  // 1 BC (astronomical year 0) is a leap year.
  EXPECT_EQ(TS::DateToDays(-1, 2, 29) + 1, TS::DateToDays(-1, 3, 1));
  Integer y = 0, m = 0, d = 0;
  EXPECT_THROW(TS::DaysToDate(-2451546, y, m, d), EAssertionFailed);
}

TEST(PgCalendar, TicksAndTheirFieldLimits) {
  EXPECT_EQ(TS::TimeToTicks(12, 30, 45, 500000), 45'045'500'000);
  EXPECT_EQ(TS::TimeToTicks(23, 59, 59, 999999), TS::TicksPerDay - 1);
  EXPECT_EQ(TS::TimeToTicks(24, 0, 0, 0), TS::TicksPerDay);  // the end of the day
  Integer h, m, s, us;
  TS::TicksToTime(45'045'500'000, h, m, s, us);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 30);
  EXPECT_EQ(s, 45);
  EXPECT_EQ(us, 500000);
  ExpectConvertError([] { TS::TimeToTicks(24, 0, 0, 1); }, "Hour is out of range");
  ExpectConvertError([] { TS::TimeToTicks(-1, 0, 0, 0); }, "Hour is out of range");
  ExpectConvertError([] { TS::TimeToTicks(24, 60, 0, 0); }, "Hour is out of range");  // the hour first
  ExpectConvertError([] { TS::TimeToTicks(0, 60, 60, 0); }, "Minute is out of range");
  ExpectConvertError([] { TS::TimeToTicks(0, 0, 60, 0); }, "Second is out of range");
  ExpectConvertError([] { TS::TimeToTicks(0, 0, 0, 1000000); }, "Microsecond is out of range");
}

TEST(PgCalendar, PlatformDateTimesKeepTheirSignConventionAndRange) {
  constexpr Int64 hour = 3'600'000'000;
  struct Case {
    Integer days;
    Int64 ticks;
    TDateTime expected;
  } cases[] = {
      {0, 0, 36526.0},
      {-36526, 6 * hour, 0.25},
      {-36527, 6 * hour, -1.25},       // 1899-12-29 06:00: the fraction counts forward
      {-36528, 18 * hour, -2.75},
      {TS::DateToDays(20000, 1, 1), 0, TS::LastDateTime()},
      {TS::DateToDays(-4000, 1, 1), 0, MinDateTime},
      {0, TS::InfinityTicks, TS::LastDateTime()},
      {0, TS::MinusInfinityTicks, MinDateTime},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TS::PgTimeStampToDateTime(c.days, c.ticks), c.expected) << c.days << " " << c.ticks;
    if (c.expected != TS::LastDateTime() && c.expected != MinDateTime) {
      Integer days = 0;
      Int64 ticks = 0;
      TS::DateTimeToPgTimeStamp(c.expected, days, ticks);
      EXPECT_EQ(days, c.days);
      EXPECT_EQ(ticks, c.ticks);
    }
  }
  EXPECT_DOUBLE_EQ(TS::AddDateTimeParts(-0.5, 0.25), -1.75);  // 1899-12-29 18:00
  EXPECT_DOUBLE_EQ(TS::AddDateTimeParts(-1.5, 0.25), -2.75);
  EXPECT_DOUBLE_EQ(TS::AddDateTimeParts(0.75, -1.5), 0.25);

  // Half a microsecond before midnight rounds to the next day, never to a 24th hour.
  Integer days = 0;
  Int64 ticks = 0;
  TS::DateTimeToPgTimeStamp(36526.0 + (1.0 - 1e-12), days, ticks);
  EXPECT_EQ(days, 1);
  EXPECT_EQ(ticks, 0);
  ExpectConvertError([&] { TS::DateTimeToPgTimeStamp(std::nan(""), days, ticks); },
                     "Value is either too large or too small for PgTimeStamp");
  ExpectConvertError([&] { TS::DateTimeToPgTimeStamp(1e300, days, ticks); },
                     "Value is either too large or too small for PgTimeStamp");
}

// The nearest whole number to a non-negative double, halves up. Not the C library's llround:
// the Windows runtime's adds a half first, so that 0.49999999999999994 becomes 1.
double NearestHalvesUp(double value) {
  const double down = std::floor(value);
  return value - down >= 0.5 ? down + 1 : down;
}

// A date-time's fraction goes to the nearest millisecond, halves away from zero: the values at and
// on either side of each half millisecond, over dates before and after the platform's day 0 and at
// the range's end.
TEST(PgCalendar, DateTimesRoundToTheNearestMillisecond) {
  constexpr double kMillisecondsPerDay = 86'400'000;
  int compared = 0;
  for (const double base : {0.0, 46023.0, -1.0, -693593.0, 2958465.0}) {
    for (int millisecond = 0; millisecond < 86'400'000; millisecond += 86'399) {
      const double half = base + (base < 0 ? -1 : 1) * ((millisecond + 0.5) / kMillisecondsPerDay);
      for (const double value : {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9)}) {
        const auto expected =
            static_cast<Int64>(NearestHalvesUp(std::fabs(value - std::trunc(value)) * kMillisecondsPerDay)) * 1000;
        Integer days = 0;
        Int64 ticks = 0;
        TS::DateTimeToPgTimeStamp(value, days, ticks);
        // A rounding up to midnight is the next day's start.
        ASSERT_EQ(ticks, expected % TS::TicksPerDay) << std::hexfloat << value;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 15'000);
  // Just under half a millisecond after midnight: no millisecond yet.
  Integer days = 0;
  Int64 ticks = 0;
  TS::DateTimeToPgTimeStamp(0x1.8daea1d7f4cf6p-28, days, ticks);
  EXPECT_EQ(ticks, 0);
}

TEST(PgCalendar, SqlTimeStampsAndTickNormalisation) {
  Integer days = 7;
  Int64 ticks = 0;
  TS::SQLTimeStampToPgTimeStamp({2024, 3, 15, 12, 30, 45, 500}, days, ticks);
  EXPECT_EQ(days, 8840);
  EXPECT_EQ(ticks, 45'045'500'000);
  days = 7;
  ExpectConvertError([&] { TS::SQLTimeStampToPgTimeStamp({2024, 3, 15, 12, 30, 45, 5000}, days, ticks); },
                     "Microsecond is out of range");
  EXPECT_EQ(days, 7);

  struct Case {
    Integer days;
    Int64 ticks, delta;
    Integer expectedDays;
    Int64 expectedTicks;
  } cases[] = {
      {0, 0, -1, -1, TS::TicksPerDay - 1},
      {0, TS::TicksPerDay - 1, 1, 1, 0},
      {5, 1000, 3 * TS::TicksPerDay, 8, 1000},   // more than one day
      {5, 1000, -3 * TS::TicksPerDay - 1000, 2, 0},
  };
  for (const Case& c : cases) {
    Integer d = c.days;
    Int64 t = c.ticks;
    TS::NormalizeTicks(d, t, c.delta);
    EXPECT_EQ(d, c.expectedDays);
    EXPECT_EQ(t, c.expectedTicks);
  }
}

}  // namespace
}  // namespace tervane
